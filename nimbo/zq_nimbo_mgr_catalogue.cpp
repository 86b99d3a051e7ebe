// The manager's cloud-dictionary catalogue and plain downloads.
#include "dongle_log.h"
#include "nimbo_result.h"
#include "zq_nimbo_mgr.h"

namespace {

// One catalogue exchange with the resource host, judged road first, then status,
// then the service's code; the caller's record is filled only on success.
int catalogueCall(CZqNimboMgr& mgr, ZqNimboBusinessBase* business, const char* where) {
    // Status starts at -1 so a transfer that never fills it is not read as an HTTP status.
    // resultRoadFirst judges the transport result before the status and the reply code, and its
    // first non-zero value is what every catalogue method returns.
    int status = -1;
    nimbo::ReplyMap reply;
    int road = mgr.nimboRequestWithBusiness(business, &status, reply, CZqNimboMgr::resourceBaseUrl());
    int rc = nimbo::resultRoadFirst(road, status, reply);
    if (rc != 0) DONGLELOG_WARN("%s | failed, rc:%d, status:%d", where, rc, status);
    return rc;
}

}  // namespace

// Takes its turn on the manager, returning -1 when the turn is not given. It then loads the
// request, clears the last page, and copies the page out only on rc 0, so resp keeps the caller's
// own value after a failure.
int CZqNimboMgr::getThesaurus(ZqThesaurusRequest& req, ZqThesaurusResponse& resp,
                              const std::atomic<bool>* cancel) {
    CallTurn turn(*this, cancel, "CZqNimboMgr::getThesaurus");
    if (!turn.taken()) return -1;
    m_thesaurus.setReqInfo(req);
    m_thesaurus.resetRespInfo();
    int rc = catalogueCall(*this, &m_thesaurus, "CZqNimboMgr::getThesaurus");
    if (rc == 0) m_thesaurus.getRespInfo(resp);
    return rc;
}

// Unlike the other lookups, it waits on the call lock and takes no cancel flag.
int CZqNimboMgr::getThesaurusRes(std::vector<std::string>& resIdSet, ZqThesaurusResponse& resp) {
    mutex_guard<thread_mutex> guard(m_callLock);
    m_thesaurusRes.setReqInfo(resIdSet);
    m_thesaurusRes.resetRespInfo();
    int rc = catalogueCall(*this, &m_thesaurusRes, "CZqNimboMgr::getThesaurusRes");
    if (rc == 0) m_thesaurusRes.getRespInfo(resp);
    return rc;
}

// The category list takes no request fields, so only the reply is cleared before the call.
int CZqNimboMgr::getAreaThesaurusCtg(ZqAreaThesaurusCtgResponse& resp, const std::atomic<bool>* cancel) {
    CallTurn turn(*this, cancel, "CZqNimboMgr::getAreaThesaurusCtg");
    if (!turn.taken()) return -1;
    m_thesaurusCtg.resetRespInfo();
    int rc = catalogueCall(*this, &m_thesaurusCtg, "CZqNimboMgr::getAreaThesaurusCtg");
    if (rc == 0) m_thesaurusCtg.getRespInfo(resp);
    return rc;
}

int CZqNimboMgr::getAreaThesaurusRes(ZqAreaThesaurusResRequest& req, ZqAreaThesaurusResResponse& resp,
                                     const std::atomic<bool>* cancel) {
    CallTurn turn(*this, cancel, "CZqNimboMgr::getAreaThesaurusRes");
    if (!turn.taken()) return -1;
    m_areaThesaurusRes.setReqInfo(req);
    m_areaThesaurusRes.resetRespInfo();
    int rc = catalogueCall(*this, &m_areaThesaurusRes, "CZqNimboMgr::getAreaThesaurusRes");
    if (rc == 0) m_areaThesaurusRes.getRespInfo(resp);
    return rc;
}

// Cancellation is checked before the reply, so a cancelled transfer returns -1 even with bytes in
// hand. A 200 with an empty body also fails, data is touched only on success, and the body is
// released on every path.
int CZqNimboMgr::downloadResourceByUrl(std::string url, std::string& data, const std::atomic<bool>* cancel) {
    // A transfer of its own, outside the call lock: a long download must not hold up
    // the short calls of other threads, and it shares nothing with them.
    ZqHttpRequest http("");
    http.resetUrl(url.c_str());
    http.setBody(nullptr, 0);
    void* body = nullptr;
    long length = 0;
    int status = 0;
    http.setDownload(true);
    http.setCancelFlag(cancel);
    http.httpPerform(&body, &length, &status);
    int rc = -1;
    if (cancel && cancel->load()) {
        DONGLELOG_INFO("CZqNimboMgr::downloadResourceByUrl | cancelled");
    } else if (status == 200 && body && length > 0) {
        data.assign(static_cast<const char*>(body), static_cast<size_t>(length));
        rc = 0;
    } else {
        DONGLELOG_WARN("CZqNimboMgr::downloadResourceByUrl | failed, status:%d, bytes:%ld", status, length);
    }
    if (body) http.httpFree(body);
    return rc;
}
