// The XML account protocol of the online service: builds every request of the
// account and user-data commands and reads every reply. One instance lives in the
// manager; it keeps the values of the current operation between its calls.
#pragma once

#include <tinyxml2.h>

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "nimbo_account_types.h"
#include "zq_http_request.h"
#include "zq_nimbo_base_info.h"
#include "zq_nimbo_encrypt.h"

class CZqAccount {
public:
    // The value of the URL parameter "c" of each command.
    enum AccountCMD {
        LOGIN = 101,
        REGISTER = 102,
        LOGOUT = 103,
        UPDATE_USER = 104,
        SEND_VERIFY = 105,
        VERIFY_CODE = 106,
        SEARCH_ACCOUNT_INFO = 111,
        DELETE_ACCOUNT = 117,
        DOWNLOAD_USERDATA = 1009,
        UPLOAD_USERDATA = 1010,
        CHECK_USERDATA = 1019,
    };

    CZqAccount();
    ~CZqAccount();
    CZqAccount(const CZqAccount&) = delete;
    CZqAccount& operator=(const CZqAccount&) = delete;

    // Stores the user name and turns the password into its digest at once; the plain
    // password is wiped and never kept.
    void setUserInfo(std::string username, std::string password);
    void setFlowNo(ZqAccountFlowNotype flowNo) { flowNo_ = flowNo; }
    void setCode(std::string code) { code_ = code; }
    void setResType(std::vector<ZqAccountResourceType>& types) { resTypeVec_ = types; }

    // The printed request in a buffer from malloc, `*length` its size with the zero
    // byte. Null with `*length` -1 for an unknown command or when the request cannot
    // be built; an upload with no file to send gives null and leaves `*length` at 0.
    char* encodeRequest(AccountCMD cmd, int* length);
    // Fills `result` from the reply; see zq_account_xml.h for replies without a result.
    void decodeResponse(AccountCMD cmd, void* data, int length,
                        std::unordered_map<std::string, std::string>& result);
    void httpError(int status) {}

    // The digest of `password_` for `username_`; see md5_digest.h.
    std::string generatePassword();
    // The "base" element of every request, built in `doc` and not yet attached.
    tinyxml2::XMLElement* getBaseXML(tinyxml2::XMLDocument* doc);
    // The home (HOME, else the password database's) + the type's file under
    // ".config/tavrin"; `path` stays as it was for an unknown type or without a home.
    void getResourcePath(ZqAccountResourceType type, std::string& path);

    const std::string& sequenceNo() const { return sequenceno_; }

    // The reply-map keys a download sets to the requested kinds it could not
    // store on the local disk (all of them when it was cancelled), and to those
    // the service linked but did not deliver whole, "," between them.
    static constexpr const char* kNotStoredKey = "notstored";
    static constexpr const char* kNotDeliveredKey = "notdelivered";
    // Lends a cancel flag to the linked downloads (null: none); the flag must
    // outlive them.
    void setCancelFlag(const std::atomic<bool>* cancel) { httpRequest_.setCancelFlag(cancel); }

private:
    // Every request: declaration, then "request" with "cmd", "base" and an empty
    // "param", which is returned for the caller to fill.
    tinyxml2::XMLElement* newRequest(tinyxml2::XMLDocument* doc, const char* cmdName);
    // Prints a request that carries the password digest, then wipes the digest.
    char* printSecretRequest(tinyxml2::XMLDocument* doc, int* length);

    // Logs why no request was built; null with `*length` -1.
    static char* refuse(int* length, const char* why);
    char* encodeLoginRequest(int* length);
    char* encodeRegisterRequest(int* length);
    char* encodeLogoutRequest(int* length);
    char* encodeUpdateUserRequest(int* length);
    char* encodeSendVerifyRequest(int* length);
    char* encodeVerifyCodeRequest(int* length);
    char* encodeSearchAccountInfoRequest(int* length);
    char* encodeDeleteAccountRequest(int* length);
    char* encodeDownloadUserdataRequest(int* length);
    char* encodeUploadUserdataRequest(int* length);
    char* encodeCheckUserdataRequest(int* length);

    void decodeLoginResponse(void* data, int length, std::unordered_map<std::string, std::string>& result);
    void decodeSendVerifyResponse(void* data, int length,
                                  std::unordered_map<std::string, std::string>& result);
    // The account commands that read nothing beyond "status" and "descinfo".
    void decodePlainResponse(void* data, int length, std::unordered_map<std::string, std::string>& result);
    void decodeDownloadUserdataResponse(void* data, int length,
                                        std::unordered_map<std::string, std::string>& result);
    void decodeUploadUserdataResponse(void* data, int length,
                                      std::unordered_map<std::string, std::string>& result);
    void decodeCheckUserdataResponse(void* data, int length,
                                     std::unordered_map<std::string, std::string>& result);

    // One linked item of a download reply, fetched, checked and converted,
    // ready to be written over the local file of its type.
    struct LinkedCopy {
        int type = 0;
        std::string path;
        std::string bytes;
    };
    enum class LinkedFetch {
        Ready,    // `copy` holds the whole file
        Failed,   // a requested kind the service did not deliver (`copy->type` says which)
        Nothing,  // nothing to store: not asked for, unusable, or the account has none
    };
    LinkedFetch fetchLinkedItem(tinyxml2::XMLElement* item, LinkedCopy* copy);
    bool typeWasRequested(int type) const;
    // The "type" text of a request: the numbers of `types` joined by ",".
    static std::string typeListText(const std::vector<ZqAccountResourceType>& types);

    CZqNimboBaseInfo* baseInfo_;
    std::string username_;
    // Only between setUserInfo and the digest; wiped right after.
    std::string password_;
    std::string passwordDigest_;
    ZqAccountFlowNotype flowNo_ = FLOWNO_REGISTER;
    std::string code_;
    std::string sequenceno_;
    std::vector<ZqAccountResourceType> resTypeVec_;
    ZqHttpRequest httpRequest_;
    CZqNimboEncrypt encrypt_;
};
