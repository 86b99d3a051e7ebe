/*
 * Builds the XML requests for the account service and decodes its replies into string maps.
 * setUserInfo stores the username and replaces the plain password with its digest, wiping the
 * plain text. encodeRequest picks an encoder by command, and each encoder builds a request element
 * holding cmd, a base block from the shared base info, and a param block. Requests that carry the
 * digest are printed through printSecretRequest, which wipes the digest afterwards. decodeResponse
 * picks a decoder by command; the send-verify decoder keeps the returned sequenceNo, which a later
 * VERIFY_CODE request sends back.
 */
#include "zq_account.h"

#include <cstdlib>

#include "dongle_log.h"
#include "md5_digest.h"
#include "secret_wipe.h"
#include "zq_account_xml.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Reply fields by name, for example "retcode", to their text.
typedef std::unordered_map<std::string, std::string> ReplyMap;

// The service's cmd names differ from the enum names: LOGOUT is sent as "logoff" and
// DELETE_ACCOUNT as "cancelaccount".
const char* commandName(CZqAccount::AccountCMD cmd) {
    switch (cmd) {
        case CZqAccount::LOGIN:
            return "login";
        case CZqAccount::REGISTER:
            return "register";
        case CZqAccount::LOGOUT:
            return "logoff";
        case CZqAccount::UPDATE_USER:
            return "upuserinfo";
        case CZqAccount::SEND_VERIFY:
            return "sendverify";
        case CZqAccount::VERIFY_CODE:
            return "verifycode";
        case CZqAccount::SEARCH_ACCOUNT_INFO:
            return "searchaccountinfo";
        case CZqAccount::DELETE_ACCOUNT:
            return "cancelaccount";
        case CZqAccount::DOWNLOAD_USERDATA:
            return "downuserdata";
        case CZqAccount::UPLOAD_USERDATA:
            return "upuserdata";
        case CZqAccount::CHECK_USERDATA:
            return "checkuserdata";
    }
    // Reached only for a value that matches none of the cases.
    return nullptr;
}

}  // namespace

// Gives the same failure shape as an unknown command, a null buffer with *length set to -1, after
// logging the reason.
char* CZqAccount::refuse(int* length, const char* why) {
    DONGLELOG_ERROR("CZqAccount::encodeRequest | request not built: %s", why);
    *length = -1;
    return nullptr;
}

// baseInfo_ points at the shared base info, which supplies every value of the base block. The Init
// here is matched by UnInit in the destructor.
CZqAccount::CZqAccount() : baseInfo_(CZqNimboBaseInfo::getNimboBaseInfo()) { httpRequest_.Init(""); }

// Both secrets are wiped before the members are destroyed.
CZqAccount::~CZqAccount() {
    nimbo::wipeSecret(password_);
    nimbo::wipeSecret(passwordDigest_);
    httpRequest_.UnInit();
}

// The password comes by value. The swap moves the caller's copy into password_, and the old
// password_ goes to the local, which is then wiped. The old digest is wiped before it is replaced,
// and once the new digest exists the plain password_ is wiped too. Only the digest is left
// afterwards.
void CZqAccount::setUserInfo(std::string username, std::string password) {
    username_ = username;
    nimbo::wipeSecret(passwordDigest_);
    password_.swap(password);
    nimbo::wipeSecret(password);
    passwordDigest_ = generatePassword();
    nimbo::wipeSecret(password_);
}

// Reads username_ and password_, so it gives the intended digest only while password_ still holds
// the plain text, as it does inside setUserInfo.
std::string CZqAccount::generatePassword() { return nimbo::accountPasswordDigest(username_, password_); }

// The element is created by doc but not attached; newRequest links it under request. "lg" is fixed
// to "zh", and imei, imsi, caller and sno are always empty.
XMLElement* CZqAccount::getBaseXML(XMLDocument* doc) {
    XMLElement* base = doc->NewElement("base");
    nimbo::appendTextElement(base, "aid", baseInfo_->getAppID());
    nimbo::appendTextElement(base, "osid", baseInfo_->getOSID());
    nimbo::appendTextElement(base, "ua", baseInfo_->getUserAgent());
    nimbo::appendTextElement(base, "ap", baseInfo_->getAppKey());
    nimbo::appendTextElement(base, "version", baseInfo_->getVersion());
    nimbo::appendTextElement(base, "df", baseInfo_->getInstallDf());
    nimbo::appendTextElement(base, "uid", baseInfo_->getUid());
    nimbo::appendTextElement(base, "userid", baseInfo_->getUserID());
    nimbo::appendTextElement(base, "lg", "zh");
    nimbo::appendTextElement(base, "imei", "");
    nimbo::appendTextElement(base, "imsi", "");
    nimbo::appendTextElement(base, "caller", "");
    nimbo::appendTextElement(base, "sid", baseInfo_->getSid());
    nimbo::appendTextElement(base, "sno", "");
    return base;
}

// Produces the layout request > cmd, base, param and returns param for the encoder to fill. Every
// encoder goes through here, so all requests share this shape.
XMLElement* CZqAccount::newRequest(XMLDocument* doc, const char* cmdName) {
    nimbo::startRequestDocument(doc);
    XMLElement* request = doc->NewElement("request");
    doc->InsertEndChild(request);
    nimbo::appendTextElement(request, "cmd", cmdName);
    request->InsertEndChild(getBaseXML(doc));
    XMLElement* param = doc->NewElement("param");
    request->InsertEndChild(param);
    return param;
}

// Printing comes before the wipe, so the returned buffer still holds the digest while the member
// no longer does.
char* CZqAccount::printSecretRequest(XMLDocument* doc, int* length) {
    char* printed = nimbo::printToMalloc(doc, length);
    // The digest stands for the password: it lives no longer than its one request.
    nimbo::wipeSecret(passwordDigest_);
    return printed;
}

// On success this returns the buffer printed from the document. The three digest-bearing commands
// fail instead when no digest is set.
char* CZqAccount::encodeRequest(AccountCMD cmd, int* length) {
    switch (cmd) {
        case LOGIN:
            return encodeLoginRequest(length);
        case REGISTER:
            return encodeRegisterRequest(length);
        case LOGOUT:
            return encodeLogoutRequest(length);
        case UPDATE_USER:
            return encodeUpdateUserRequest(length);
        case SEND_VERIFY:
            return encodeSendVerifyRequest(length);
        case VERIFY_CODE:
            return encodeVerifyCodeRequest(length);
        case SEARCH_ACCOUNT_INFO:
            return encodeSearchAccountInfoRequest(length);
        case DELETE_ACCOUNT:
            return encodeDeleteAccountRequest(length);
        case DOWNLOAD_USERDATA:
            return encodeDownloadUserdataRequest(length);
        case UPLOAD_USERDATA:
            return encodeUploadUserdataRequest(length);
        case CHECK_USERDATA:
            return encodeCheckUserdataRequest(length);
    }
    // Reached only for a value outside the enum.
    DONGLELOG_ERROR("CZqAccount::encodeRequest | unknown command:%d", static_cast<int>(cmd));
    *length = -1;
    return nullptr;
}

// Six commands only need the reply's result fields and share decodePlainResponse. An unknown
// command is logged and leaves result untouched.
void CZqAccount::decodeResponse(AccountCMD cmd, void* data, int length, ReplyMap& result) {
    switch (cmd) {
        case LOGIN:
            return decodeLoginResponse(data, length, result);
        case SEND_VERIFY:
            return decodeSendVerifyResponse(data, length, result);
        case REGISTER:
        case LOGOUT:
        case UPDATE_USER:
        case VERIFY_CODE:
        case SEARCH_ACCOUNT_INFO:
        case DELETE_ACCOUNT:
            return decodePlainResponse(data, length, result);
        case DOWNLOAD_USERDATA:
            return decodeDownloadUserdataResponse(data, length, result);
        case UPLOAD_USERDATA:
            return decodeUploadUserdataResponse(data, length, result);
        case CHECK_USERDATA:
            return decodeCheckUserdataResponse(data, length, result);
    }
    DONGLELOG_ERROR("CZqAccount::decodeResponse | unknown command:%d", static_cast<int>(cmd));
}

// ---- account requests ------------------------------------------------------------

char* CZqAccount::encodeLoginRequest(int* length) {
    if (passwordDigest_.empty()) return refuse(length, "no password digest");
    // Entity processing is on and whitespace is preserved, the same settings every encoder and
    // decoder here uses.
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, commandName(LOGIN));
    nimbo::appendTextElement(param, "username", username_);
    nimbo::appendTextElement(param, "password", passwordDigest_);
    // These are fixed values. Note that the element name here is "sequenceno", while the
    // verify-code request uses "sequenceNo".
    nimbo::appendTextElement(param, "mode", "2");
    nimbo::appendTextElement(param, "sequenceno", "");
    nimbo::appendTextElement(param, "code", "");
    return printSecretRequest(&doc, length);
}

// Like login, this is refused when there is no digest, and it wipes the digest once printed.
char* CZqAccount::encodeRegisterRequest(int* length) {
    if (passwordDigest_.empty()) return refuse(length, "no password digest");
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, commandName(REGISTER));
    nimbo::appendTextElement(param, "username", username_);
    nimbo::appendTextElement(param, "password", passwordDigest_);
    nimbo::appendTextElement(param, "regfrom", "2");
    return printSecretRequest(&doc, length);
}

// Needs no user fields; the account is identified through the base block.
char* CZqAccount::encodeLogoutRequest(int* length) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, commandName(LOGOUT));
    nimbo::appendTextElement(param, "type", "1");
    return nimbo::printToMalloc(&doc, length);
}

// Refused without a digest; the wipe after printing means a later digest request needs setUserInfo
// again first.
char* CZqAccount::encodeUpdateUserRequest(int* length) {
    if (passwordDigest_.empty()) return refuse(length, "no password digest");
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, commandName(UPDATE_USER));
    nimbo::appendTextElement(param, "username", username_);
    nimbo::appendTextElement(param, "password", passwordDigest_);
    return printSecretRequest(&doc, length);
}

char* CZqAccount::encodeSendVerifyRequest(int* length) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, commandName(SEND_VERIFY));
    nimbo::appendTextElement(param, "username", username_);
    // flowNo_ is written as a decimal int; for example a value of 3 becomes "3".
    nimbo::appendTextElement(param, "flowno", std::to_string(static_cast<int>(flowNo_)));
    nimbo::appendTextElement(param, "useseqno", "0");
    return nimbo::printToMalloc(&doc, length);
}

char* CZqAccount::encodeVerifyCodeRequest(int* length) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, commandName(VERIFY_CODE));
    nimbo::appendTextElement(param, "username", username_);
    // Sends back the value that decodeSendVerifyResponse stored from the last successful
    // SEND_VERIFY reply.
    nimbo::appendTextElement(param, "sequenceNo", sequenceno_);
    nimbo::appendTextElement(param, "flowno", std::to_string(static_cast<int>(flowNo_)));
    nimbo::appendTextElement(param, "code", code_);
    return nimbo::printToMalloc(&doc, length);
}

char* CZqAccount::encodeSearchAccountInfoRequest(int* length) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, commandName(SEARCH_ACCOUNT_INFO));
    nimbo::appendTextElement(param, "username", username_);
    return nimbo::printToMalloc(&doc, length);
}

char* CZqAccount::encodeDeleteAccountRequest(int* length) {
    // The account is named by the ids of "base"; "param" stays empty.
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    // The returned param element is not needed, since nothing goes into it.
    newRequest(&doc, commandName(DELETE_ACCOUNT));
    return nimbo::printToMalloc(&doc, length);
}

// ---- account replies -------------------------------------------------------------

void CZqAccount::decodePlainResponse(void* data, int length, ReplyMap& result) {
    // Fills result only with what readReplyResult extracts; nothing from the reply body beyond
    // that.
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    nimbo::readReplyResult(&doc, data, length, result, "CZqAccount::decodeResponse");
}

void CZqAccount::decodeLoginResponse(void* data, int length, ReplyMap& result) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* top = nimbo::readReplyResult(&doc, data, length, result, "CZqAccount::decodeLoginResponse");
    // User fields are read only when a top element exists and retcode is "000000". Otherwise
    // result holds just the reply's result fields.
    if (!top || result["retcode"] != "000000") return;
    XMLElement* info = top->FirstChildElement("userinfo");
    if (!info) return;
    // These six userinfo children are copied under the same names.
    for (const char* name : {"sid", "userid", "username", "nickname", "gender", "email"})
        result[name] = GetChildElementText(info, name);
}

void CZqAccount::decodeSendVerifyResponse(void* data, int length, ReplyMap& result) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* top =
        nimbo::readReplyResult(&doc, data, length, result, "CZqAccount::decodeSendVerifyResponse");
    // On a failed or unreadable reply sequenceno_ is left unchanged, so it keeps any earlier
    // value.
    if (!top || result["retcode"] != "000000") return;
    sequenceno_ = GetChildElementText(top, "sequenceNo");
    result["sequenceNo"] = sequenceno_;
}
