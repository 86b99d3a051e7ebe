/*
 * Wraps one libcurl easy handle per object for calls to the service. Init or the first perform
 * creates the handle with fixed options: no signals, http and https only, no redirects, peer
 * checks and a response size cap. setBody, the header calls and resetUrl change what the next call
 * sends. httpPerform applies timeouts, the CA file and the cancel hook from NimboSettings, runs
 * the transfer, and returns a malloc buffer that the caller releases with httpFree.
 */
#include "zq_http_request.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "dongle_log.h"
#include "nimbo_settings.h"

namespace {

// call_once runs curl_global_init a single time, even when objects on several threads initialise
// together.
std::once_flag g_globalInit;
bool bInited = false;

CURL* handleOf(void* p) { return static_cast<CURL*>(p); }

// libcurl calls this during the transfer, at least about once a second even while
// nothing arrives; a non-zero answer aborts the transfer.
int abortWhenCancelled(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // The flag is read on each call, so a cancel set from another thread stops the transfer within
    // about a second.
    return static_cast<const std::atomic<bool>*>(clientp)->load() ? 1 : 0;
}

}  // namespace

size_t ZqHttp_WritePostBodyResp(void* ptr, size_t size, size_t nmemb, void* userdata) {
    ZqHttp_Buffer* buf = static_cast<ZqHttp_Buffer*>(userdata);
    size_t count = size * nmemb;
    // Written as a subtraction so the sum cannot overflow; buf->len never passes kMaxResponse
    // because earlier calls were held to it.
    if (count > ZqHttpRequest::kMaxResponse - buf->len) {
        DONGLELOG_ERROR("ZqHttp_WritePostBodyResp | response exceeds %zu bytes, aborted",
                        ZqHttpRequest::kMaxResponse);
        return 0;  // a short count makes libcurl fail the transfer
    }
    size_t maxLen = buf->maxLen;
    while (buf->len + count > maxLen - 1) maxLen += 4096;
    if (maxLen != buf->maxLen) {
        char* grown = static_cast<char*>(realloc(buf->data, maxLen));
        if (!grown) {
            DONGLELOG_ERROR("ZqHttp_WritePostBodyResp | out of memory at %zu bytes", maxLen);
            return 0;
        }
        buf->data = grown;
        buf->maxLen = maxLen;
    }
    memcpy(buf->data + buf->len, ptr, count);
    buf->len += count;
    return count;
}

ZqHttpRequest::ZqHttpRequest() = default;

ZqHttpRequest::ZqHttpRequest(const char* url) { Init(url); }

// The handle goes with its object, so nothing of libcurl outlives its owner.
ZqHttpRequest::~ZqHttpRequest() {
    // UnInit needs the handle to drop the body and header list from it, so it runs before clean
    // destroys the handle.
    UnInit();
    clean();
}

int ZqHttpRequest::Init(const char* url) {
    // The header list and the old handle are dropped before a new handle is made, so nothing set
    // for the previous URL carries over. "text/html" is only recorded, with no header line, so a
    // later setContentType of that same line adds nothing.
    clearHeader();
    m_strUrl = url ? url : "";
    m_body = nullptr;
    m_bodyLen = 0;
    m_timeOut = 30;
    clean();
    m_contentType = "text/html";
    golbalInit();
    setupIfNeeded();
    return 0;
}

void ZqHttpRequest::golbalInit() {
    std::call_once(g_globalInit, [] {
        curl_global_init(CURL_GLOBAL_ALL);
        bInited = true;
    });
}

void ZqHttpRequest::setupIfNeeded() {
    if (m_easyHandle) return;
    CURL* h = curl_easy_init();
    if (!h) {
        DONGLELOG_ERROR("ZqHttpRequest::setupIfNeeded | curl_easy_init failed");
        return;
    }
    m_easyHandle = h;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ZqHttp_WritePostBodyResp);
    // Callers run on several threads; signals would reach the wrong one.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxResponse));
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // An empty body unless one is stored: a POST without one would read standard input.
    bool hasBody = m_body && m_bodyLen > 0;
    // libcurl does not copy POSTFIELDS, so a stored body must stay alive until the transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, hasBody ? m_body : "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hasBody ? m_bodyLen : 0));
}

void ZqHttpRequest::applySettings() {
    CURL* h = handleOf(m_easyHandle);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, NimboSettings::connectTimeout());
    // A server that stops sending (or never answers) for this long ends the exchange;
    // one that keeps dripping is ended by the overall limit, so the caller (and the
    // library's call lock) is never held for ever.
    long minSpeed = m_download ? NimboSettings::downloadMinSpeed() : 1L;
    long total = m_download ? NimboSettings::downloadTimeout() : NimboSettings::callTimeout();
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, minSpeed);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, NimboSettings::lowSpeedTime());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, total);
    // The option persists on the handle, so the built-in bundle is put back explicitly
    // when no extra file is configured.
    std::string ca = NimboSettings::caFile();
    const char* builtIn = curl_version_info(CURLVERSION_NOW)->cainfo;
    curl_easy_setopt(h, CURLOPT_CAINFO, !ca.empty() ? ca.c_str() : builtIn);
    // The progress hook is installed only when a cancel flag is set; otherwise NOPROGRESS 1 keeps
    // libcurl from calling it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, m_cancel ? 0L : 1L);
    curl_xferinfo_callback onProgress = m_cancel ? abortWhenCancelled : nullptr;
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_cancel));
}

int ZqHttpRequest::setContentType(const char* line) {
    // A repeated line is not appended again. A different one is appended, and earlier content-type
    // lines stay in the list.
    if (!line || m_contentType == line) return 0;
    m_contentType = line;
    return appendHeader(line);
}

int ZqHttpRequest::appendHeader(const char* line) {
    if (!line) return 0;
    curl_slist* grown = curl_slist_append(m_list, line);
    if (!grown) return -1;
    m_list = grown;
    if (m_easyHandle) curl_easy_setopt(handleOf(m_easyHandle), CURLOPT_HTTPHEADER, m_list);
    return 0;
}

int ZqHttpRequest::clearHeader() {
    m_contentType.clear();
    if (m_list) curl_slist_free_all(m_list);
    m_list = nullptr;
    if (m_easyHandle) curl_easy_setopt(handleOf(m_easyHandle), CURLOPT_HTTPHEADER, nullptr);
    return 0;
}

int ZqHttpRequest::setBody(void* body, long len) {
    m_body = body;
    m_bodyLen = len;
    if (!m_easyHandle) return 0;
    CURL* h = handleOf(m_easyHandle);
    if (len > 0 && body) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(len));
    } else {
        // Without a body the handle switches to GET; a later body switches it back to POST.
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    return 0;
}

int ZqHttpRequest::resetBody() {
    m_body = nullptr;
    m_bodyLen = 0;
    return 0;
}

int ZqHttpRequest::resetUrl(const char* url) {
    m_strUrl = url ? url : "";
    return 0;
}

int ZqHttpRequest::httpPerform(void** data, long* len, int* status) {
    *data = nullptr;
    *len = 0;
    *status = 0;
    setupIfNeeded();
    if (!m_easyHandle) return 0;
    CURL* h = handleOf(m_easyHandle);
    ZqHttp_Buffer buf;
    buf.maxLen = 4096;
    buf.data = static_cast<char*>(malloc(buf.maxLen));
    if (!buf.data) return 0;

    CURLcode urlRc = curl_easy_setopt(h, CURLOPT_URL, m_strUrl.c_str());
    printf("++++++++++++++++++++++++\n");
    printf("ret code ret=%d\n", static_cast<int>(urlRc));
    applySettings();
    // The header list is set again on each call, so lines appended while no handle existed are
    // still sent.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_list);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &buf);
    CURLcode rc = curl_easy_perform(h);
    long code = 0;
    CURLcode infoRc = curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    printf("ret: %ld, responserBuf.len:%zu\n", code, buf.len);
    // The return is 0 in every case. A failure shows as a null `*data`, while `*status` still
    // carries the response code libcurl recorded, or 0 when none arrived.
    if (rc != CURLE_OK || infoRc != CURLE_OK) {
        DONGLELOG_WARN("ZqHttpRequest::httpPerform | transfer failed, curl:%d (%s), status:%ld",
                       static_cast<int>(rc), curl_easy_strerror(rc), code);
        free(buf.data);
    } else {
        *data = buf.data;
        *len = static_cast<long>(buf.len);
    }
    *status = static_cast<int>(code);
    return 0;
}

int ZqHttpRequest::httpFree(void* data) {
    if (!data) return -1;
    free(data);
    return 0;
}

int ZqHttpRequest::UnInit() {
    setBody(nullptr, 0);
    clearHeader();
    return 0;
}

int ZqHttpRequest::clean() {
    // After this, the next Init or httpPerform makes a fresh handle through setupIfNeeded.
    if (m_easyHandle) curl_easy_cleanup(handleOf(m_easyHandle));
    m_easyHandle = nullptr;
    return 0;
}
