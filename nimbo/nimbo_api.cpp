/*
 * Exposes the library's calls as free functions that forward to the single CZqNimboMgr instance
 * and return its int result unchanged. Most operations come in two overloads. The one taking a
 * std::atomic<bool> passes the address of the caller's own flag rather than a copy of its value,
 * so a change the caller makes during the call can be seen through that pointer. Functions that
 * take a password by value keep the manager's result in rc, wipe their copy with
 * nimbo::wipeSecret, and only then return, so the copy is cleared whatever the result.
 */
#include "nimbo_api.h"

#include "secret_wipe.h"
#include "zq_nimbo_mgr.h"

namespace NimboApi {

int getAnonLoginInfo() { return CZqNimboMgr::instance().GetAnonLoginInfo(); }

int updateActiveInfo() { return CZqNimboMgr::instance().updateActiveInfo(); }
int updateActiveInfo(std::string day) { return CZqNimboMgr::instance().updateActiveInfo(day); }
int uploadAllCacheLog() { return CZqNimboMgr::instance().uploadAllCacheLog(); }
int getThesaurus(ZqThesaurusRequest& req, ZqThesaurusResponse& resp) {
    return CZqNimboMgr::instance().getThesaurus(req, resp);
}
// resIdSet is a non-const reference, so the manager works on the caller's vector itself and can
// change it.
int getThesaurusRes(std::vector<std::string>& resIdSet, ZqThesaurusResponse& resp) {
    return CZqNimboMgr::instance().getThesaurusRes(resIdSet, resp);
}
int getAreaThesaurusCtg(ZqAreaThesaurusCtgResponse& resp) {
    return CZqNimboMgr::instance().getAreaThesaurusCtg(resp);
}
int getAreaThesaurusRes(ZqAreaThesaurusResRequest& req, ZqAreaThesaurusResResponse& resp) {
    return CZqNimboMgr::instance().getAreaThesaurusRes(req, resp);
}
int getThesaurus(ZqThesaurusRequest& req, ZqThesaurusResponse& resp, const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().getThesaurus(req, resp, &cancel);
}
int getAreaThesaurusCtg(ZqAreaThesaurusCtgResponse& resp, const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().getAreaThesaurusCtg(resp, &cancel);
}
int getAreaThesaurusRes(ZqAreaThesaurusResRequest& req, ZqAreaThesaurusResResponse& resp,
                        const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().getAreaThesaurusRes(req, resp, &cancel);
}
int downloadResourceByUrl(std::string url, std::string& data) {
    return CZqNimboMgr::instance().downloadResourceByUrl(url, data);
}
int downloadResourceByUrl(std::string url, std::string& data, const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().downloadResourceByUrl(url, data, &cancel);
}

// The password copies taken by value are wiped here; the manager wipes its own.
int accountLogin(std::string username, std::string password, std::string& errMsg) {
    int rc = CZqNimboMgr::instance().accountLogin(username, password, errMsg);
    nimbo::wipeSecret(password);
    return rc;
}
int accountLogin(std::string username, std::string password, std::string& errMsg,
                 const std::atomic<bool>& cancel) {
    int rc = CZqNimboMgr::instance().accountLogin(username, password, errMsg, &cancel);
    nimbo::wipeSecret(password);
    return rc;
}
int accountRegister(std::string username, std::string password, std::string& errMsg) {
    int rc = CZqNimboMgr::instance().accountRegister(username, password, errMsg);
    nimbo::wipeSecret(password);
    return rc;
}
int accountRegister(std::string username, std::string password, std::string& errMsg,
                    const std::atomic<bool>& cancel) {
    int rc = CZqNimboMgr::instance().accountRegister(username, password, errMsg, &cancel);
    nimbo::wipeSecret(password);
    return rc;
}
int accountLogout(std::string& errMsg) { return CZqNimboMgr::instance().accountLogout(errMsg); }
int accountLogout(std::string& errMsg, const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().accountLogout(errMsg, &cancel);
}
// Only password is wiped here; username, also a by-value copy, is left as it is.
int modifyPassword(std::string username, std::string password, std::string& errMsg) {
    int rc = CZqNimboMgr::instance().modifyPassword(username, password, errMsg);
    nimbo::wipeSecret(password);
    return rc;
}
int modifyPassword(std::string username, std::string password, std::string& errMsg,
                   const std::atomic<bool>& cancel) {
    int rc = CZqNimboMgr::instance().modifyPassword(username, password, errMsg, &cancel);
    nimbo::wipeSecret(password);
    return rc;
}
// Takes no password, so unlike the login, register and password wrappers it wipes nothing.
int sendVerify(ZqAccountFlowNotype flowNo, std::string username, std::string& errMsg) {
    return CZqNimboMgr::instance().sendVerify(flowNo, username, errMsg);
}
int verifyCode(std::string code, std::string& errMsg) {
    return CZqNimboMgr::instance().verifyCode(code, errMsg);
}
int sendVerify(ZqAccountFlowNotype flowNo, std::string username, std::string& errMsg,
               const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().sendVerify(flowNo, username, errMsg, &cancel);
}
int verifyCode(std::string code, std::string& errMsg, const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().verifyCode(code, errMsg, &cancel);
}
// Has no cancel overload, and neither do deleteAccount, syncUserdata, syncUserConfiguration or
// checkUserdata; these run until the manager returns.
int searchAccountInfo(std::string username, std::string& errMsg) {
    return CZqNimboMgr::instance().searchAccountInfo(username, errMsg);
}
int deleteAccount(std::string& errMsg) { return CZqNimboMgr::instance().deleteAccount(errMsg); }
int syncUserdata(std::string& errMsg) { return CZqNimboMgr::instance().syncUserdata(errMsg); }
int syncUserConfiguration(std::string& errMsg) {
    return CZqNimboMgr::instance().syncUserConfiguration(errMsg);
}
// types is passed by non-const reference, so the manager sees the caller's list and can change it.
int downloadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg) {
    return CZqNimboMgr::instance().downloadUserdata(types, errMsg);
}
int downloadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                     const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().downloadUserdata(types, errMsg, &cancel);
}
int uploadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg) {
    return CZqNimboMgr::instance().uploadUserdata(types, errMsg);
}
int uploadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                   const std::atomic<bool>& cancel) {
    return CZqNimboMgr::instance().uploadUserdata(types, errMsg, &cancel);
}
// result is the caller's map passed by reference, so whatever the manager writes into it stays in
// the caller's map.
int checkUserdata(std::vector<ZqAccountResourceType>& types,
                  std::unordered_map<std::string, std::string>& result, std::string& errMsg) {
    return CZqNimboMgr::instance().checkUserdata(types, result, errMsg);
}

}  // namespace NimboApi
