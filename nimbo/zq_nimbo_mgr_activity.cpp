// The manager's activity report and crash-dump upload.
#include <cstdlib>

#include "dongle_log.h"
#include "nimbo_api.h"
#include "nimbo_ini_cfg.h"
#include "nimbo_result.h"
#include "nimbo_settings.h"
#include "sp_home.h"
#include "zq_file_system.h"
#include "zq_nimbo_mgr.h"

namespace {

std::string dumpFolder() { return sp::home_dir("~", sp::kHomeEmptyIsUnset) + "/.cache/tavrin/dump"; }

}  // namespace

int CZqNimboMgr::updateActiveInfo(const std::string& day) {
    mutex_guard<thread_mutex> guard(m_callLock);
    std::string baseUrl = logBaseUrl();
    DONGLELOG_INFO("CZqNimboMgr::updateActiveInfo | TRAILPAD_LOGURL:%s", baseUrl.c_str());
    // A report the service counted and this machine did not record would be sent
    // again, with the counter it started from: none is sent without the room to
    // record it, held for the save that does.
    SaveRoom room(kRoomForReport);
    if (!room.held()) {
        DONGLELOG_ERROR("CZqNimboMgr::updateActiveInfo | no room to record a report in nimbo.ini, none sent");
        return NimboApi::kNotStored;
    }
    int status = -1;
    std::unordered_map<std::string, std::string> reply;
    int road = nimboRequestWithBusiness(&m_activeLog, &status, reply, baseUrl);
    int rc = nimbo::resultStatusFirst(road, status, reply);
    if (rc != 0) {
        DONGLELOG_WARN("CZqNimboMgr::updateActiveInfo | failed, rc:%d, status:%d", rc, status);
        return rc;
    }
    if (!m_activeLog.updateActiveInfo(day)) {
        DONGLELOG_ERROR("CZqNimboMgr::updateActiveInfo | accepted, but nimbo.ini could not record it");
        return NimboApi::kNotStored;
    }
    return 0;
}

int CZqNimboMgr::uploadAllCacheLog() {
    mutex_guard<thread_mutex> guard(m_callLock);
    std::string folder = dumpFolder();
    if (!ZqFileSystem::instance()->dirExist(folder)) {
        DONGLELOG_WARN("CZqNimboMgr::uploadAllCacheLog | no dump folder %s", folder.c_str());
        return -1;
    }
    std::vector<std::string> files;
    ZqFileSystem::instance()->getFilesInPath(folder, files);
    std::vector<std::string> batch = CZqUplogMgr::selectBatch(files);
    if (batch.empty()) return 0;

    std::string baseUrl = logBaseUrl();
    m_upLog.notifyOperatorLogFile(batch);
    int status = -1;
    std::unordered_map<std::string, std::string> reply;
    int road = nimboRequestWithBusiness(&m_upLog, &status, reply, baseUrl);
    if (road != 0) return -1;
    if (status != 200) return -2;
    auto code = reply.find("retcode");
    if (code == reply.end()) return 0;  // every file vanished before sending: nothing sent
    if (code->second != "000000") {
        DONGLELOG_WARN("CZqNimboMgr::uploadAllCacheLog | refused, retcode:%s, dumps kept",
                       nimbo::retCodeValue(code->second) == -1 ? "?" : code->second.c_str());
        return -1;
    }
    m_upLog.removeSentFiles();
    return 0;
}
