/*
 * Fills a CommonRequest envelope from the shared identity object, one getter per field. Appid, ap,
 * df, imei, osid, ua and version are set unconditionally. AppKey and imsi are cleared when empty,
 * but an empty uid, userId or sid is skipped, so a value already on the request survives.
 */
#include "zq_nimbo_common_mgr.h"

#include "Common.pb.h"
#include "zq_nimbo_base_info.h"

void CZqNimboCommonMgr::completeRequest(CommonRequest* request) {
    CZqNimboBaseInfo* info = CZqNimboBaseInfo::getNimboBaseInfo();
    // A null request returns with nothing changed.
    if (!info || !request) return;
    request->set_appid(info->getAppID());
    std::string appKey = info->getAppKey();
    if (!appKey.empty())
        request->set_appkey(appKey);
    else
        request->clear_appkey();
    request->set_ap(info->getAccesspoint());
    request->set_df(info->getChannel());
    request->set_imei(info->getImei());
    std::string imsi = info->getImsi();
    if (!imsi.empty())
        request->set_imsi(imsi);
    else
        request->clear_imsi();
    request->set_osid(info->getOSID());
    std::string uid = info->getUid();
    if (!uid.empty()) request->set_uid(uid);
    std::string userId = info->getUserID();
    if (!userId.empty()) request->set_userid(userId);
    request->set_ua(info->getUserAgent());
    request->set_version(info->getVersion());
    std::string sid = info->getSid();
    if (!sid.empty()) request->set_sid(sid);
}
