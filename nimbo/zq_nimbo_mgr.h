// The process-wide manager of the online service: owns one object per operation
// (a business), the HTTP transport and the scrambler, and drives the request roads.
// Each public operation holds the call lock for its whole exchange, because the one
// HTTP handle serves one call at a time.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "thread_mutex.h"
#include "zq_anony_login_mgr.h"
#include "zq_http_request.h"
#include "zq_nimbo_encrypt.h"

class CZqNimboMgr {
public:
    // Created on first use: loads "nimbo.ini", sets up the transport, then opens the log.
    static CZqNimboMgr& instance();
    virtual ~CZqNimboMgr();
    CZqNimboMgr(const CZqNimboMgr&) = delete;
    CZqNimboMgr& operator=(const CZqNimboMgr&) = delete;

    int GetAnonLoginInfo();

    // The protocol-buffer road: 0 after a reply that decoded (or when there was nothing
    // to send), -1 when no usable reply arrived; `*status` gets the HTTP status.
    int nimboRequestWithBusiness(ZqNimboBusinessBase* business, int* status,
                                 std::unordered_map<std::string, std::string>& result, std::string baseUrl);

    // Base URLs of the service's endpoints, from the configured host names.
    static std::string serviceBaseUrl();
    static std::string logBaseUrl();
    static std::string resourceBaseUrl();
    static std::string accountBaseUrl();
    static std::string udsyncBaseUrl();

    thread_mutex& callLock() { return m_callLock; }

private:
    CZqNimboMgr();

    // The exchange itself: scrambles `plain`, posts it, unscrambles the reply into `*reply`.
    int exchange(const std::string& url, const char* contentType, void* plain, int plainLength,
                 const char* key, int* status, std::unique_ptr<CharBuffer>* reply);

    CZqAnonyLoginMgr m_anonyLoginMgr;
    ZqHttpRequest* m_pHttpRequest = nullptr;
    CZqNimboEncrypt m_oEncrypt;
    thread_mutex m_callLock;
};
