// The manager's account road and account operations.
#include <cstdlib>
#include <functional>

#include "dongle_log.h"
#include "nimbo_api.h"
#include "nimbo_config.h"
#include "nimbo_ini_cfg.h"
#include "nimbo_result.h"
#include "nimbo_text.h"
#include "secret_wipe.h"
#include "zq_nimbo_mgr.h"

namespace {

typedef std::unordered_map<std::string, std::string> ReplyMap;

// "nimbo.ini" is an INI file: a line break in a value the service sent would start a
// new line of the file, so such characters are dropped rather than stored.
using nimbo::iniSafe;

// The six account keys from a reply, in one save; a key the reply lacks becomes
// empty. False when they could not be saved: none of them changed then.
// `withinFile`: on a full disk, saved over the file's own bytes when they fit.
bool storeAccountKeys(ReplyMap& reply, bool withinFile = false) {
    nimboIniCfg& cfg = nimboIniCfg::instance();
    return cfg.setTexts({{"uid", &cfg.uidRef()},
                         {"userId", &cfg.userIdRef()},
                         {"nickname", &cfg.nicknameRef()},
                         {"email", &cfg.emailRef()},
                         {"username", &cfg.usernameRef()},
                         {"gender", &cfg.genderRef()}},
                        {iniSafe(reply["sid"]), iniSafe(reply["userid"]), iniSafe(reply["nickname"]),
                         iniSafe(reply["email"]), iniSafe(reply["username"]), iniSafe(reply["gender"])},
                        withinFile) == 0;
}

bool clearAccountKeys(bool withinFile = false) {
    ReplyMap none;
    return storeAccountKeys(none, withinFile);
}

// A logout whose keys stay on disk is no logout: the next start reads the
// account as logged in. Emptied keys take less room than the account's, so
// the account is forgotten on a full disk too.
int loggedOutLocally(int rc, const char* caller) {
    if (clearAccountKeys(true)) return rc;
    DONGLELOG_ERROR("CZqNimboMgr::%s | account keys not emptied, the account stays logged in", caller);
    return NimboApi::kNotStored;
}

bool isUserdataCommand(CZqAccount::AccountCMD cmd) {
    return cmd == CZqAccount::DOWNLOAD_USERDATA || cmd == CZqAccount::UPLOAD_USERDATA ||
           cmd == CZqAccount::CHECK_USERDATA;
}

}  // namespace

int CZqNimboMgr::nimboRequestWithAccount(CZqAccount::AccountCMD cmd, int* status, ReplyMap& result,
                                         std::string baseUrl, bool isEncrypt) {
    mutex_guard<thread_mutex> guard(m_callLock);
    std::string stamp = NimboConfig::GetUrlFullDateString();
    std::string url = baseUrl + "?v=2.0&c=" + std::to_string(static_cast<int>(cmd)) + "&t=" + stamp;

    int length = 0;
    char* plain = m_account.encodeRequest(cmd, &length);
    if (!plain) {
        if (length == 0) {  // nothing to send, which is not a failure
            *status = 200;
            return 0;
        }
        DONGLELOG_ERROR("CZqNimboMgr::nimboRequestWithAccount | cmd:%d, request could not be built",
                        static_cast<int>(cmd));
        *status = 0;
        return -1;
    }
    const char* contentType =
        cmd == CZqAccount::UPLOAD_USERDATA ? "Content-Type:multipart/mixed" : "Content-Type:text/xml";
    std::unique_ptr<CharBuffer> reply;
    int rc = exchange(url, contentType, plain, length, isEncrypt ? stamp.c_str() : nullptr, status, &reply);
    // The body may hold a password digest.
    nimbo::wipeBytes(plain, static_cast<size_t>(length));
    free(plain);
    if (rc != 0) {
        m_account.httpError(*status);
        return -1;
    }
    // The caller reports -2 for such a reply without reading it, and a download must
    // not write the files that an error page links.
    if (*status != 200) return 0;
    m_account.decodeResponse(cmd, reply->begin(), static_cast<int>(reply->size()), result);
    if (result.find("retcode") == result.end()) {
        m_account.httpError(*status);
        return -1;
    }
    return 0;
}

int CZqNimboMgr::accountCommand(CZqAccount::AccountCMD cmd, ReplyMap& reply, std::string& errMsg,
                                const char* caller) {
    bool userdata = isUserdataCommand(cmd);
    int status = -1;
    int road =
        nimboRequestWithAccount(cmd, &status, reply, userdata ? udsyncBaseUrl() : accountBaseUrl(), userdata);
    int rc = nimbo::resultRoadFirst(road, status, reply);
    if (road == 0 && status == 200) errMsg = reply["desc"];
    if (rc != 0) DONGLELOG_WARN("CZqNimboMgr::%s | failed, rc:%d, status:%d", caller, rc, status);
    return rc;
}

int CZqNimboMgr::credentialsCommand(CZqAccount::AccountCMD cmd, std::string username, std::string password,
                                    std::string& errMsg, const std::atomic<bool>* cancel, const char* caller,
                                    const std::function<int(int, ReplyMap&)>& then) {
    const std::string turnName = std::string("CZqNimboMgr::") + caller;
    CallTurn turn(*this, cancel, turnName.c_str());
    if (!turn.taken()) {
        nimbo::wipeSecret(password);
        return -1;
    }
    m_account.setUserInfo(username, std::move(password));
    nimbo::wipeSecret(password);
    ReplyMap reply;
    int rc = accountCommand(cmd, reply, errMsg, caller);
    return then ? then(rc, reply) : rc;
}

int CZqNimboMgr::accountLogin(std::string username, std::string password, std::string& errMsg,
                              const std::atomic<bool>* cancel) {
    return credentialsCommand(
        CZqAccount::LOGIN, username, std::move(password), errMsg, cancel, "accountLogin",
        [](int rc, ReplyMap& reply) {
            if (rc == 0 && !storeAccountKeys(reply)) {
                // A login the next start would not know of: the
                // caller must not act on it.
                DONGLELOG_ERROR("CZqNimboMgr::accountLogin | account keys not saved, login not kept");
                clearAccountKeys();
                return NimboApi::kNotStored;
            }
            return rc;
        });
}

int CZqNimboMgr::accountRegister(std::string username, std::string password, std::string& errMsg,
                                 const std::atomic<bool>* cancel) {
    return credentialsCommand(CZqAccount::REGISTER, username, std::move(password), errMsg, cancel,
                              "accountRegister");
}

int CZqNimboMgr::accountLogout(std::string& errMsg, const std::atomic<bool>* cancel) {
    int rc = -1;
    {
        CallTurn turn(*this, cancel, "CZqNimboMgr::accountLogout");
        if (turn.taken()) {
            ReplyMap reply;
            rc = accountCommand(CZqAccount::LOGOUT, reply, errMsg, "accountLogout");
        }
    }
    // Logged out locally whatever the service said, also when it cannot be reached
    // or the call was given up.
    return loggedOutLocally(rc, "accountLogout");
}

int CZqNimboMgr::modifyPassword(std::string username, std::string password, std::string& errMsg,
                                const std::atomic<bool>* cancel) {
    return credentialsCommand(CZqAccount::UPDATE_USER, username, std::move(password), errMsg, cancel,
                              "modifyPassword");
}

int CZqNimboMgr::sendVerify(ZqAccountFlowNotype flowNo, std::string username, std::string& errMsg,
                            const std::atomic<bool>* cancel) {
    CallTurn turn(*this, cancel, "CZqNimboMgr::sendVerify");
    if (!turn.taken()) return -1;
    m_account.setUserInfo(username, std::string());
    m_account.setFlowNo(flowNo);
    ReplyMap reply;
    return accountCommand(CZqAccount::SEND_VERIFY, reply, errMsg, "sendVerify");
}

int CZqNimboMgr::verifyCode(std::string code, std::string& errMsg, const std::atomic<bool>* cancel) {
    CallTurn turn(*this, cancel, "CZqNimboMgr::verifyCode");
    if (!turn.taken()) return -1;
    m_account.setCode(code);
    ReplyMap reply;
    return accountCommand(CZqAccount::VERIFY_CODE, reply, errMsg, "verifyCode");
}

int CZqNimboMgr::searchAccountInfo(std::string username, std::string& errMsg) {
    mutex_guard<thread_mutex> guard(m_callLock);
    m_account.setUserInfo(username, std::string());
    ReplyMap reply;
    return accountCommand(CZqAccount::SEARCH_ACCOUNT_INFO, reply, errMsg, "searchAccountInfo");
}

int CZqNimboMgr::deleteAccount(std::string& errMsg) {
    mutex_guard<thread_mutex> guard(m_callLock);
    ReplyMap reply;
    int rc = accountCommand(CZqAccount::DELETE_ACCOUNT, reply, errMsg, "deleteAccount");
    return rc == 0 ? loggedOutLocally(rc, "deleteAccount") : rc;
}
