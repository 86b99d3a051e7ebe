// One libcurl easy handle: a URL, extra header lines and an optional body; performs
// one blocking exchange at a time and returns the status and the response body.
//
// Only http and https are fetched, redirects are returned rather than followed, TLS
// peers are verified (with an extra CA file when configured), connecting, stalled
// transfers and whole exchanges are bounded in time, and a response larger than
// kMaxResponse is refused.
//
// An object is not locked: one thread uses it at a time. Objects of their own may
// run exchanges on several threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

struct curl_slist;

// The response buffer of one exchange.
struct ZqHttp_Buffer {
    char* data = nullptr;
    size_t len = 0;
    size_t maxLen = 0;
};

class ZqHttpRequest {
public:
    static constexpr size_t kMaxResponse = 64u * 1024u * 1024u;

    ZqHttpRequest();
    explicit ZqHttpRequest(const char* url);
    virtual ~ZqHttpRequest();
    ZqHttpRequest(const ZqHttpRequest&) = delete;
    ZqHttpRequest& operator=(const ZqHttpRequest&) = delete;

    int Init(const char* url);
    void golbalInit();
    void setupIfNeeded();
    // A whole header line such as "Content-Type:application/protobuf".
    int setContentType(const char* line);
    int appendHeader(const char* line);
    int clearHeader();
    // With a body (not copied; kept alive by the caller until the exchange ends) the
    // next exchange is a POST, without one a GET.
    int setBody(void* body, long len);
    int resetBody();
    int resetUrl(const char* url);
    // Limits of the exchanges that follow: a download is allowed more time in all, but
    // must keep up a minimum speed; anything else is a service call with a short limit.
    void setDownload(bool download) { m_download = download; }
    // While set, the exchanges that follow give up (no body, status as far as it came)
    // soon after `*cancel` turns true; the flag must outlive them. Null: never.
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    // `*data` receives the body (release with httpFree) or null when the transfer
    // failed; `*status` the HTTP status, 0 when no response arrived. Always 0.
    int httpPerform(void** data, long* len, int* status);
    int httpFree(void* data);
    int UnInit();
    int clean();

private:
    // Options that come from the settings, applied before every exchange.
    void applySettings();

    void* m_body = nullptr;
    long long m_bodyLen = 0;
    int m_timeOut = 30;
    bool m_download = false;
    const std::atomic<bool>* m_cancel = nullptr;
    void* m_easyHandle = nullptr;
    std::string m_strUrl;
    std::string m_contentType;
    curl_slist* m_list = nullptr;
};

// libcurl's body callback: appends to a ZqHttp_Buffer, growing it in 4096-byte steps.
size_t ZqHttp_WritePostBodyResp(void* ptr, size_t size, size_t nmemb, void* userdata);
