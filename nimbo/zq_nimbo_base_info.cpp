/*
 * Answers the identity questions from three sources: fixed literals, NimboSettings for the
 * application id, key and device id, and NimboConfig for the uid, user id and sid. The getters
 * keep no state and build a new string on each call, so a changed setting shows at the next call.
 */
#include "zq_nimbo_base_info.h"

#include "nimbo_config.h"
#include "nimbo_settings.h"

CZqNimboBaseInfo* CZqNimboBaseInfo::getNimboBaseInfo() {
    // Created once, thread-safely, and kept for the life of the process.
    static CZqNimboBaseInfo* s_baseInfo = new CZqNimboBaseInfo;
    return s_baseInfo;
}

std::string CZqNimboBaseInfo::getAppID() { return NimboSettings::appId(); }
std::string CZqNimboBaseInfo::getAppKey() { return NimboSettings::appKey(); }
std::string CZqNimboBaseInfo::getChannel() { return "01010001"; }
std::string CZqNimboBaseInfo::getVersion() { return "0.9.992"; }
std::string CZqNimboBaseInfo::getOSID() { return "Linux"; }
std::string CZqNimboBaseInfo::getUserAgent() { return "apple|iPhone|x86_64|12.2|828*1792"; }
// Empty: completeRequest still sets ap to it, but clears imsi.
std::string CZqNimboBaseInfo::getAccesspoint() { return ""; }
std::string CZqNimboBaseInfo::getImei() { return NimboSettings::deviceId(); }
std::string CZqNimboBaseInfo::getImsi() { return ""; }
std::string CZqNimboBaseInfo::getInstallDf() { return "010000000"; }
std::string CZqNimboBaseInfo::getPackageName() { return "Linux输入法"; }
std::string CZqNimboBaseInfo::getUid() { return NimboConfig::getUid(); }
std::string CZqNimboBaseInfo::getUserID() { return NimboConfig::getUserId(); }
std::string CZqNimboBaseInfo::getSid() { return NimboConfig::getSid(); }
