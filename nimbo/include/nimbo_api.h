// The online-service client: one blocking call per operation on the caller's thread.
// Calls from several threads are serialised inside the library, except downloads by
// URL, which run beside them (see README.md).
//
// Result codes: 0 success, -1 no usable reply (no connection, no body, a body that
// does not unscramble or parse), -2 an HTTP status other than 200 (0 when no response
// arrived), otherwise the service's numeric result code.
#pragma once

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "nimbo_account_types.h"
#include "nimbo_export.h"
#include "zq_thesaurus_types.h"

namespace NimboApi {

// What an account or user-data call gives when the service answered but its result
// could not be kept on disk ("nimbo.ini" or a user file not written); and what the
// activity report gives when its result cannot be kept.
constexpr int kNotStored = -4;
// What a user-data download gives when the service linked a kind but did not deliver
// it whole (a failed fetch, a cut or damaged stream, an unusable file); the kinds
// that came are stored all the same.
constexpr int kNotDelivered = -5;

// Obtains an anonymous user id and stores it under "uid" in "nimbo.ini".
// The HTTP status is examined first: no response or a status other than 200 is -2.
// -1 also when the id could not be stored; none is asked for while "nimbo.ini"
// has no room for it.
NIMBO_EXPORT int getAnonLoginInfo();

// Sends the activity report; after the service accepted it, stores the report's time,
// the activity bitmask and the service's control values in "nimbo.ini", in one save.
// Status first, as getAnonLoginInfo. kNotStored when they could not be stored, and
// without sending anything while "nimbo.ini" has no room for them (a full disk).
NIMBO_EXPORT int updateActiveInfo();
// The same, with `day` stored under "date" in that save: the background program's
// day of its last report.
NIMBO_EXPORT int updateActiveInfo(std::string day);
// Uploads the leading files of "~/.cache/tavrin/dump" that fit 1,499,999 bytes, over
// https only, and deletes them once the service answered 200 with "000000". -1 without
// the folder or when the upload was not accepted, -2 for a status other than 200, 0
// when accepted or when nothing fits.
NIMBO_EXPORT int uploadAllCacheLog();

// The catalogue. Each call fills the caller's record only when it returns 0.
NIMBO_EXPORT int getThesaurus(ZqThesaurusRequest& req, ZqThesaurusResponse& resp);
NIMBO_EXPORT int getThesaurusRes(std::vector<std::string>& resIdSet, ZqThesaurusResponse& resp);
NIMBO_EXPORT int getAreaThesaurusCtg(ZqAreaThesaurusCtgResponse& resp);
NIMBO_EXPORT int getAreaThesaurusRes(ZqAreaThesaurusResRequest& req, ZqAreaThesaurusResResponse& resp);
// The same, given up within about a second once `cancel` turns true, also while it
// waits for another thread's call; nothing is sent when it is true by the time the
// call's turn comes. Then -1 and the record unchanged. `cancel` may be set from any
// thread and must outlive the call.
NIMBO_EXPORT int getThesaurus(ZqThesaurusRequest& req, ZqThesaurusResponse& resp,
                              const std::atomic<bool>& cancel);
NIMBO_EXPORT int getAreaThesaurusCtg(ZqAreaThesaurusCtgResponse& resp, const std::atomic<bool>& cancel);
NIMBO_EXPORT int getAreaThesaurusRes(ZqAreaThesaurusResRequest& req, ZqAreaThesaurusResResponse& resp,
                                     const std::atomic<bool>& cancel);
// A plain GET of `url` (http or https): 0 with the body in `data` for status 200 and at
// least one byte; otherwise -1 and `data` unchanged.
NIMBO_EXPORT int downloadResourceByUrl(std::string url, std::string& data);
// The same, given up within about a second once `cancel` turns true (also when it is
// true from the start): then -1 and `data` unchanged. `cancel` may be set from any
// thread and must outlive the call.
NIMBO_EXPORT int downloadResourceByUrl(std::string url, std::string& data, const std::atomic<bool>& cancel);

// Accounts. Road first: -1 without a usable reply (also a reply lacking
// result/status), -2 for a status other than 200, else the service's code; a reply
// that is not well-formed XML gives the XML library's error number. After a reply
// with status 200, `errMsg` receives its description. Passwords are sent only as a
// digest, and the copies handed in are wiped.
//
// On success stores sid (under "uid"), userId, nickname, email, username and gender;
// when they cannot be saved the result is kNotStored and none of them is kept.
NIMBO_EXPORT int accountLogin(std::string username, std::string password, std::string& errMsg);
// The new account is not logged in.
NIMBO_EXPORT int accountRegister(std::string username, std::string password, std::string& errMsg);
// Empties the six account keys of "nimbo.ini" whatever the service answered;
// kNotStored when they could not be emptied (they stay as they were).
NIMBO_EXPORT int accountLogout(std::string& errMsg);
NIMBO_EXPORT int modifyPassword(std::string username, std::string password, std::string& errMsg);
// The same, cancelled as the catalogue calls above: -1, `errMsg` unchanged, nothing
// stored. A cancelled logout still empties the account keys.
NIMBO_EXPORT int accountLogin(std::string username, std::string password, std::string& errMsg,
                              const std::atomic<bool>& cancel);
NIMBO_EXPORT int accountRegister(std::string username, std::string password, std::string& errMsg,
                                 const std::atomic<bool>& cancel);
NIMBO_EXPORT int accountLogout(std::string& errMsg, const std::atomic<bool>& cancel);
NIMBO_EXPORT int modifyPassword(std::string username, std::string password, std::string& errMsg,
                                const std::atomic<bool>& cancel);
// Asks the service to send a code and keeps the sequence number it returns, for the
// next verifyCode of this process.
NIMBO_EXPORT int sendVerify(ZqAccountFlowNotype flowNo, std::string username, std::string& errMsg);
NIMBO_EXPORT int verifyCode(std::string code, std::string& errMsg);
// The same, cancelled as the catalogue calls above: -1, `errMsg` unchanged.
NIMBO_EXPORT int sendVerify(ZqAccountFlowNotype flowNo, std::string username, std::string& errMsg,
                            const std::atomic<bool>& cancel);
NIMBO_EXPORT int verifyCode(std::string code, std::string& errMsg, const std::atomic<bool>& cancel);
NIMBO_EXPORT int searchAccountInfo(std::string username, std::string& errMsg);
// Empties the six account keys once the service confirmed (kNotStored as for
// accountLogout when they could not be).
NIMBO_EXPORT int deleteAccount(std::string& errMsg);

// User data of the logged-in account ("userdict.bin", "usercustom.bin",
// "inputmethod.ini" in ~/.config/tavrin). Codes as the account operations, and -3
// when the call cannot be made: an empty type list or no home folder.
//
// Downloads types 2 and 4, then uploads 2, then 4; stops at the first failure.
NIMBO_EXPORT int syncUserdata(std::string& errMsg);
// Downloads "inputmethod.ini" when the cloud copy is at least as new as the local
// file, else uploads it.
NIMBO_EXPORT int syncUserConfiguration(std::string& errMsg);
// Replaces each requested local file by its cloud copy; a file is replaced only by a
// complete copy (status 200, decompressed in full), through a rename, and only once
// every linked copy is in. kNotStored when a kind that came could not be written
// (the others are), else kNotDelivered when a kind the reply links did not come
// whole; a kind the reply does not link, or links empty, has nothing to store.
NIMBO_EXPORT int downloadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg);
// Sends the listed files that exist and hold more than 4 bytes; 0 when none does.
NIMBO_EXPORT int uploadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg);
// Both, given up within about a second once `cancel` turns true: -1. A download given
// up writes no file, also when some linked copies had come.
NIMBO_EXPORT int downloadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                                  const std::atomic<bool>& cancel);
NIMBO_EXPORT int uploadUserdata(std::vector<ZqAccountResourceType>& types, std::string& errMsg,
                                const std::atomic<bool>& cancel);
// Adds "<type>-rescount", "-resbytes", "-lastuptime" (seconds) and "-localtime" (the
// local file's modification time, 0 when missing) for each reported type.
NIMBO_EXPORT int checkUserdata(std::vector<ZqAccountResourceType>& types,
                               std::unordered_map<std::string, std::string>& result, std::string& errMsg);

}  // namespace NimboApi
