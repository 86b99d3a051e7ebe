#include "nimbo_run.h"

#include <string>

#include "dongle_log.h"
#include "kestime_cfg.h"
#include "nimbo_api.h"
#include "nimbo_config.h"

namespace {

int ensureUid(int status) {
    if (!NimboConfig::getUid().empty()) return status;
    DONGLELOG_WARN("main | AnonLoginInfo not login, start");
    status = NimboApi::getAnonLoginInfo();
    if (status != 0)
        DONGLELOG_ERROR("main | AnonLoginInfo error:%d", status);
    else
        DONGLELOG_WARN("main | AnonLoginInfo succ");
    DONGLELOG_WARN("main | AnonLoginInfo finish");
    return status;
}

int reportOncePerDay(int status) {
    if (NimboConfig::getUid().empty()) return status;
    DONGLELOG_WARN("main | ActiveInfo start");
    // "date" is shared with the module's voice allowance: a dictation earlier today
    // also counts as today's report.
    std::string last = NimboConfig::getValue("date", "");
    std::string today = NimboConfig::GetDayStr();
    if (last != today) {
        // The day goes into the save of the report's state: the two are on disk
        // together or not at all, and no report is sent while they cannot be.
        status = NimboApi::updateActiveInfo(today);
        if (status == 0)
            DONGLELOG_WARN("main | ActiveInfo succ");
        else if (status == NimboApi::kNotStored)
            DONGLELOG_ERROR("main | ActiveInfo error:%d, the report cannot be recorded in nimbo.ini", status);
        else
            DONGLELOG_ERROR("main | ActiveInfo error:%d", status);
    }
    DONGLELOG_WARN("main | ActiveInfo end");
    return status;
}

}  // namespace

int runNimbo() {
    std::string path = getCfgPath();
    DONGLELOG_INFO("FcitxRimeCreate | configuration path:%s", path.c_str());
    int status = KestimeCfg::instance().loadCfg(path.c_str());
    DONGLELOG_FUNC_TRACE("main");
    NimboConfig::initConfig();
    status = ensureUid(status);
    return reportOncePerDay(status);
}
