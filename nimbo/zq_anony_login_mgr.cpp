#include "zq_anony_login_mgr.h"

#include "AnonLogin.pb.h"
#include "dongle_log.h"
#include "proto_buffer.h"
#include "reply_status.h"
#include "zq_nimbo_base_info.h"
#include "zq_nimbo_common_mgr.h"

void* CZqAnonyLoginMgr::encodeRequest(int* length) {
    *length = 0;
    m_carriesSessionId = false;
    CZqNimboBaseInfo* info = CZqNimboBaseInfo::getNimboBaseInfo();
    if (!info) return nullptr;
    AnonLoginRequest request;
    CommonRequest* base = request.mutable_base();
    CZqNimboCommonMgr::completeRequest(base);
    base->set_appid(info->getAppID());
    base->set_osid(info->getOSID());
    // The install channel replaces the channel on this request.
    std::string installDf = info->getInstallDf();
    base->set_df(installDf);
    if (!installDf.empty()) request.set_installdf(installDf);
    // Either id alone may be the account's: a login reply without a session id
    // stores only the user id, a logout cut short by a failed write keeps one.
    m_carriesSessionId = !base->uid().empty() || !base->userid().empty();
    return nimbo::serializeToMalloc(request, length);
}

void CZqAnonyLoginMgr::decodeResponse(void* data, int length,
                                      std::unordered_map<std::string, std::string>& result) {
    AnonLoginResponse response;
    if (!nimbo::parseReply(&response, data, length, "CZqAnonyLoginMgr::decodeResponse")) return;
    if (nimbo::storeReplyStatus(response.base(), result)) result["uid"] = response.userinfo().uid();
}
