#include "zq_nimbo_mgr.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "dongle_log.h"
#include "nimbo_config.h"
#include "nimbo_ini_cfg.h"
#include "nimbo_log.h"
#include "nimbo_result.h"
#include "nimbo_settings.h"
#include "nimbo_text.h"

CZqNimboMgr& CZqNimboMgr::instance() {
    static CZqNimboMgr iCfg;
    // The log opens only once the manager exists, and only once per process.
    static int loginitret = NimbosrlogInit();
    (void)loginitret;
    return iCfg;
}

CZqNimboMgr::CZqNimboMgr() {
    NimboConfig::initConfig();
    m_pHttpRequest = new ZqHttpRequest;
    m_pHttpRequest->Init("");
}

CZqNimboMgr::~CZqNimboMgr() { delete m_pHttpRequest; }

std::string CZqNimboMgr::serviceBaseUrl() { return "http://" + NimboSettings::serviceHost() + "/do"; }
std::string CZqNimboMgr::logBaseUrl() { return "https://" + NimboSettings::logHost() + "/do"; }
std::string CZqNimboMgr::resourceBaseUrl() {
    return "https://" + NimboSettings::resourceHost() + "/resource/do";
}
std::string CZqNimboMgr::accountBaseUrl() { return "https://" + NimboSettings::accountHost() + "/account"; }
std::string CZqNimboMgr::udsyncBaseUrl() { return "https://" + NimboSettings::resourceHost() + "/udsync/do"; }

CZqNimboMgr::CallTurn::CallTurn(CZqNimboMgr& mgr, const std::atomic<bool>* cancel, const char* caller)
    : m_mgr(mgr) {
    if (!cancel) {
        m_mgr.m_callLock.acquire();
    } else {
        // The lock has no timed wait; a short step keeps a cancel prompt.
        while (!m_mgr.m_callLock.tryAcquire()) {
            if (cancel->load()) {
                DONGLELOG_INFO("%s | cancelled while waiting for its turn", caller);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    m_taken = true;
    m_mgr.m_pHttpRequest->setCancelFlag(cancel);
}

CZqNimboMgr::CallTurn::~CallTurn() {
    if (!m_taken) return;
    m_mgr.m_pHttpRequest->setCancelFlag(nullptr);
    m_mgr.m_callLock.release();
}

int CZqNimboMgr::exchange(const std::string& url, const char* contentType, void* plain, int plainLength,
                          const char* key, int* status, std::unique_ptr<CharBuffer>* reply) {
    if (m_pHttpRequest->cancelled()) {
        DONGLELOG_INFO("CZqNimboMgr::exchange | cancelled before sending");
        *status = 0;
        return -1;
    }
    m_pHttpRequest->clearHeader();
    m_pHttpRequest->resetUrl(url.c_str());
    std::unique_ptr<CharBuffer> body(m_oEncrypt.nimboEncrypt(plain, plainLength, key));
    if (!body) {
        DONGLELOG_ERROR("CZqNimboMgr::exchange | request body could not be compressed");
        *status = 0;
        return -1;
    }
    m_pHttpRequest->setContentType(contentType);
    m_pHttpRequest->setBody(body->begin(), static_cast<long>(body->size()));
    void* raw = nullptr;
    long rawLength = 0;
    int responseStatus = 0;
    m_pHttpRequest->httpPerform(&raw, &rawLength, &responseStatus);
    m_pHttpRequest->resetBody();
    *status = responseStatus;
    // A reply that came in spite of the cancel is dropped like one cut short.
    const bool cancelled = m_pHttpRequest->cancelled();
    if (cancelled) DONGLELOG_INFO("CZqNimboMgr::exchange | cancelled, status:%d", responseStatus);
    reply->reset(raw && !cancelled ? m_oEncrypt.nimboDecrypt(raw, rawLength, key) : nullptr);
    m_pHttpRequest->httpFree(raw);
    return (*reply && (*reply)->size() > 0) ? 0 : -1;
}

int CZqNimboMgr::nimboRequestWithBusiness(ZqNimboBusinessBase* business, int* status,
                                          std::unordered_map<std::string, std::string>& result,
                                          std::string baseUrl) {
    mutex_guard<thread_mutex> guard(m_callLock);
    std::string stamp = NimboConfig::GetUrlFullDateString();
    std::string cmd = business->getRequestCmd();
    std::string version = business->getRequestVersion();
    std::string url = baseUrl + "?v=" + version + "&c=" + cmd + "&t=" + stamp;
    DONGLELOG_INFO("CZqNimboMgr::nimboRequestWithBusiness | url:%s", url.c_str());

    int length = 0;
    void* plain = business->encodeRequest(&length);
    if (length <= 0) {
        free(plain);
        *status = 200;
        return 0;
    }
    // Whoever reads the account's session id can act as the user; the scrambling step
    // hides nothing.
    if (url.compare(0, 7, "http://") == 0 && business->carriesSessionId()) {
        DONGLELOG_ERROR(
            "CZqNimboMgr::nimboRequestWithBusiness | command %s would carry the session id over "
            "plain http, not sent",
            cmd.c_str());
        free(plain);
        *status = 0;
        business->httpError(*status);
        return -1;
    }
    std::unique_ptr<CharBuffer> reply;
    int rc = exchange(url, "Content-Type:application/protobuf", plain, length, stamp.c_str(), status, &reply);
    free(plain);
    if (rc != 0) {
        business->httpError(*status);
        return -1;
    }
    business->decodeResponse(reply->begin(), static_cast<int>(reply->size()), result);
    // A reply that did not parse leaves no result code: not a usable reply.
    if (result.find("retcode") == result.end()) {
        business->httpError(*status);
        return -1;
    }
    return 0;
}

int CZqNimboMgr::GetAnonLoginInfo() {
    mutex_guard<thread_mutex> guard(m_callLock);
    std::string baseUrl = serviceBaseUrl();
    DONGLELOG_INFO("CZqNimboMgr::GetAnonLoginInfo | TRAILPAD_BASEURL:%s", baseUrl.c_str());
    // An id the service hands out and this machine cannot keep is a new user
    // at the service each time: no login is sent without room to store its id.
    SaveRoom room(kRoomForResult);
    if (!room.held()) {
        DONGLELOG_ERROR("CZqNimboMgr::GetAnonLoginInfo | no room to store a user id, no login sent");
        return -1;
    }
    int status = -1;
    std::unordered_map<std::string, std::string> reply;
    int road = nimboRequestWithBusiness(&m_anonyLoginMgr, &status, reply, baseUrl);
    int rc = nimbo::anonLoginResult(road, status, reply);
    // Success means the id is stored: otherwise the next run would log in again.
    if (rc == 0 && NimboConfig::setUid(nimbo::iniSafe(reply["uid"])) != 0) {
        DONGLELOG_ERROR("CZqNimboMgr::GetAnonLoginInfo | the user id could not be stored");
        rc = -1;
    }
    if (rc != 0) DONGLELOG_WARN("CZqNimboMgr::GetAnonLoginInfo | failed, rc:%d, status:%d", rc, status);
    return rc;
}
