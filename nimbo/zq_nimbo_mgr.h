// The process-wide manager of the online service: owns one object per operation
// (a business), the HTTP transport and the scrambler, and drives the request roads.
// Each public operation holds the call lock for its whole exchange, because the one
// HTTP handle serves one call at a time; a download runs on a handle of its own
// without the lock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "thread_mutex.h"
#include "zq_account.h"
#include "zq_active_log.h"
#include "zq_anony_login_mgr.h"
#include "zq_area_thesaurus_ctg.h"
#include "zq_area_thesaurus_res.h"
#include "zq_http_request.h"
#include "zq_nimbo_encrypt.h"
#include "zq_thesaurus.h"
#include "zq_thesaurus_res.h"
#include "zq_uplog_mgr.h"

class CZqNimboMgr {
public:
    // Created on first use: loads "nimbo.ini", sets up the transport, then opens the log.
    static CZqNimboMgr& instance();
    virtual ~CZqNimboMgr();
    CZqNimboMgr(const CZqNimboMgr&) = delete;
    CZqNimboMgr& operator=(const CZqNimboMgr&) = delete;

    // Room on the disk of "nimbo.ini" held before a call whose result it stores:
    // a user id, or a report's numbers and day with its control values.
    static constexpr size_t kRoomForResult = 4096;
    static constexpr size_t kRoomForReport = kRoomForResult + CZqActiveLog::kControlBudget;

    int GetAnonLoginInfo();
    // Activity report, crash-dump upload and the cloud-dictionary catalogue
    // (zq_nimbo_mgr_activity.cpp, zq_nimbo_mgr_catalogue.cpp).
    int updateActiveInfo(const std::string& day = std::string());
    int uploadAllCacheLog();
    // A call given `cancel` gives up soon after `*cancel` turns true, and sends nothing
    // when it is true already: -1, the caller's record or `data` unchanged.
    int getThesaurus(ZqThesaurusRequest& req, ZqThesaurusResponse& resp,
                     const std::atomic<bool>* cancel = nullptr);
    int getThesaurusRes(std::vector<std::string>& resIdSet, ZqThesaurusResponse& resp);
    int getAreaThesaurusCtg(ZqAreaThesaurusCtgResponse& resp, const std::atomic<bool>* cancel = nullptr);
    int getAreaThesaurusRes(ZqAreaThesaurusResRequest& req, ZqAreaThesaurusResResponse& resp,
                            const std::atomic<bool>* cancel = nullptr);
    int downloadResourceByUrl(std::string url, std::string& data, const std::atomic<bool>* cancel = nullptr);
    // Accounts and user-data sync (zq_nimbo_mgr_account.cpp, zq_nimbo_mgr_userdata.cpp).
    int accountLogin(std::string username, std::string password, std::string& errMsg,
                     const std::atomic<bool>* cancel = nullptr);
    int accountRegister(std::string username, std::string password, std::string& errMsg,
                        const std::atomic<bool>* cancel = nullptr);
    int accountLogout(std::string& errMsg, const std::atomic<bool>* cancel = nullptr);
    int modifyPassword(std::string username, std::string password, std::string& errMsg,
                       const std::atomic<bool>* cancel = nullptr);
    int sendVerify(ZqAccountFlowNotype flowNo, std::string username, std::string& errMsg,
                   const std::atomic<bool>* cancel = nullptr);
    int verifyCode(std::string code, std::string& errMsg, const std::atomic<bool>* cancel = nullptr);
    int searchAccountInfo(std::string username, std::string& errMsg);
    int deleteAccount(std::string& errMsg);
    int syncUserdata(std::string& errMsg);
    int syncUserConfiguration(std::string& errMsg);
    int downloadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                         const std::atomic<bool>* cancel = nullptr);
    int uploadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                       const std::atomic<bool>* cancel = nullptr);
    int checkUserdata(std::vector<ZqAccountResourceType>& types,
                      std::unordered_map<std::string, std::string>& result, std::string& errMsg);

    // The protocol-buffer road: 0 after a reply that decoded (or when there was nothing
    // to send), -1 when no usable reply arrived; `*status` gets the HTTP status.
    int nimboRequestWithBusiness(ZqNimboBusinessBase* business, int* status,
                                 std::unordered_map<std::string, std::string>& result, std::string baseUrl);

    // Base URLs of the service's endpoints, from the configured host names.
    static std::string serviceBaseUrl();
    // The activity report and the crash-dump upload: both carry the user id (and
    // dumps process memory), so the log host is reached over TLS only.
    static std::string logBaseUrl();
    static std::string resourceBaseUrl();
    static std::string accountBaseUrl();
    static std::string udsyncBaseUrl();

    // The account road: XML bodies, gzip only or (isEncrypt) gzip and XOR. 0 after a
    // reply that decoded or when there was nothing to send (status 200), -1 when no
    // usable reply arrived or the request could not be built. A reply with a status
    // other than 200 is not decoded.
    int nimboRequestWithAccount(CZqAccount::AccountCMD cmd, int* status,
                                std::unordered_map<std::string, std::string>& result, std::string baseUrl,
                                bool isEncrypt);

    thread_mutex& callLock() { return m_callLock; }

private:
    // One cancellable call's turn at the shared handle: the call lock, waited for
    // only while the caller's flag stays false (the call ahead may hang for the
    // whole stall time), then the flag lent to the handle for this call alone.
    class CallTurn {
    public:
        CallTurn(CZqNimboMgr& mgr, const std::atomic<bool>* cancel, const char* caller);
        ~CallTurn();
        CallTurn(const CallTurn&) = delete;
        CallTurn& operator=(const CallTurn&) = delete;
        // False when the flag turned true before the lock was free: nothing to do.
        bool taken() const { return m_taken; }

    private:
        CZqNimboMgr& m_mgr;
        bool m_taken = false;
    };

    CZqNimboMgr();

    // The exchange itself: scrambles `plain`, posts it, unscrambles the reply into `*reply`.
    int exchange(const std::string& url, const char* contentType, void* plain, int plainLength,
                 const char* key, int* status, std::unique_ptr<CharBuffer>* reply);

    // One account or user-data command: the road, then the result code; the reply's
    // "desc" reaches `errMsg` when a reply with status 200 decoded.
    int accountCommand(CZqAccount::AccountCMD cmd, std::unordered_map<std::string, std::string>& reply,
                       std::string& errMsg, const char* caller);
    // A command carrying a user name and a password (login, registration, new
    // password) in its turn at the shared handle; the password copies are wiped
    // whatever happens. `then` (given the result and the reply) runs in the same
    // turn and gives the result.
    int credentialsCommand(
        CZqAccount::AccountCMD cmd, std::string username, std::string password, std::string& errMsg,
        const std::atomic<bool>* cancel, const char* caller,
        const std::function<int(int, std::unordered_map<std::string, std::string>&)>& then = nullptr);

    CZqAnonyLoginMgr m_anonyLoginMgr;
    CZqActiveLog m_activeLog;
    CZqUplogMgr m_upLog;
    ZqHttpRequest* m_pHttpRequest = nullptr;
    CZqNimboEncrypt m_oEncrypt;
    CZqThesaurus m_thesaurus;
    CZqThesaurusRes m_thesaurusRes;
    CZqAreaThesaurusCtg m_thesaurusCtg;
    CZqAreaThesaurusRes m_areaThesaurusRes;
    CZqAccount m_account;
    thread_mutex m_callLock;
};
