// The manager's user-data operations.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "dongle_log.h"
#include "nimbo_api.h"
#include "sp_home.h"
#include "zq_nimbo_mgr.h"

namespace {

typedef std::unordered_map<std::string, std::string> ReplyMap;

// The local files live under the home folder and a request needs at least one type;
// without either no request is made.
int cannotRequest(const std::vector<ZqAccountResourceType>& types, const char* caller) {
    // Both failures return -3 before the type list reaches the account object.
    if (!sp::find_home(sp::kHomeEmptyIsUnset)) {
        DONGLELOG_ERROR("CZqNimboMgr::%s | no home folder, nothing done", caller);
        return -3;
    }
    if (types.empty()) {
        DONGLELOG_ERROR("CZqNimboMgr::%s | empty type list, nothing done", caller);
        return -3;
    }
    return 0;
}

// map[key] inserts an empty entry for a missing key, and atol of an empty or non-numeric text
// gives 0, so an absent time reads as 0.
long entryNumber(ReplyMap& map, const std::string& key) { return atol(map[key].c_str()); }

// Writes the label and the current time in whole seconds to standard output.
void printStep(const char* label) { printf("%s: %ld\n", label, static_cast<long>(time(nullptr))); }

}  // namespace

int CZqNimboMgr::downloadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                                  const std::atomic<bool>* cancel) {
    CallTurn turn(*this, cancel, "CZqNimboMgr::downloadUserdata");
    if (!turn.taken()) return -1;
    if (int rc = cannotRequest(types, "downloadUserdata")) return rc;
    m_account.setResType(types);
    ReplyMap reply;
    // The linked files come over the account object's own handle.
    m_account.setCancelFlag(cancel);
    int rc = accountCommand(CZqAccount::DOWNLOAD_USERDATA, reply, errMsg, "downloadUserdata");
    // The flag is cleared once the command ends, so no later command reads the caller's flag
    // through the account object.
    m_account.setCancelFlag(nullptr);
    // The order of checks sets the result: a set cancel flag gives -1 whatever the command
    // returned, then any non-zero command result, then unwritten types (kNotStored) ahead of
    // undelivered ones (kNotDelivered).
    if (cancel && cancel->load()) {
        DONGLELOG_INFO("CZqNimboMgr::downloadUserdata | cancelled, rc:%d", rc);
        return -1;
    }
    if (rc != 0) return rc;
    auto notStored = reply.find(CZqAccount::kNotStoredKey);
    if (notStored != reply.end()) {
        DONGLELOG_ERROR("CZqNimboMgr::downloadUserdata | types not stored: %s", notStored->second.c_str());
        return NimboApi::kNotStored;
    }
    auto notDelivered = reply.find(CZqAccount::kNotDeliveredKey);
    if (notDelivered != reply.end()) {
        DONGLELOG_WARN("CZqNimboMgr::downloadUserdata | types not delivered: %s",
                       notDelivered->second.c_str());
        return NimboApi::kNotDelivered;
    }
    return 0;
}

int CZqNimboMgr::uploadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                                const std::atomic<bool>* cancel) {
    CallTurn turn(*this, cancel, "CZqNimboMgr::uploadUserdata");
    if (!turn.taken()) return -1;
    if (int rc = cannotRequest(types, "uploadUserdata")) return rc;
    m_account.setResType(types);
    ReplyMap reply;
    // There is no cancel check after the command: its result is returned as it stands.
    return accountCommand(CZqAccount::UPLOAD_USERDATA, reply, errMsg, "uploadUserdata");
}

// result receives the per-type counters and times that the check reply decoding writes, for
// syncUserConfiguration to compare.
int CZqNimboMgr::checkUserdata(std::vector<ZqAccountResourceType>& types, ReplyMap& result,
                               std::string& errMsg) {
    mutex_guard<thread_mutex> guard(m_callLock);
    if (int rc = cannotRequest(types, "checkUserdata")) return rc;
    m_account.setResType(types);
    return accountCommand(CZqAccount::CHECK_USERDATA, result, errMsg, "checkUserdata");
}

int CZqNimboMgr::syncUserdata(std::string& errMsg) {
    mutex_guard<thread_mutex> guard(m_callLock);
    // The cloud copies replace the local files first, then go back up.
    printStep("time1");
    std::vector<ZqAccountResourceType> both = {RES_USER_DICT, RES_USER_CUSTOM};
    // Each step stops the sync at its first non-zero result, so a failed download leaves both
    // uploads undone.
    if (int rc = downloadUserdata(both, errMsg)) return rc;
    printStep("time2");
    std::vector<ZqAccountResourceType> dict = {RES_USER_DICT};
    // The two kinds go up in separate requests, the dictionary first.
    if (int rc = uploadUserdata(dict, errMsg)) return rc;
    printStep("time3");
    std::vector<ZqAccountResourceType> custom = {RES_USER_CUSTOM};
    if (int rc = uploadUserdata(custom, errMsg)) return rc;
    printStep("time4");
    return 0;
}

int CZqNimboMgr::syncUserConfiguration(std::string& errMsg) {
    mutex_guard<thread_mutex> guard(m_callLock);
    std::vector<ZqAccountResourceType> settings = {RES_USER_CONFIGURATION};
    ReplyMap times;
    if (int rc = checkUserdata(settings, times, errMsg)) return rc;
    // The keys follow the type-dash-field form that the check decoding writes; a key the reply
    // lacks reads as 0.
    long cloud = entryNumber(times, "18-lastuptime");
    long local = entryNumber(times, "18-localtime");
    // A cloud copy of the same second as the local file wins.
    if (cloud != 0 && cloud >= local) return downloadUserdata(settings, errMsg);
    // Reached when the cloud has no time (0) or an older one: with cloud 100 and local 120, the
    // local settings go up.
    return uploadUserdata(settings, errMsg);
}
