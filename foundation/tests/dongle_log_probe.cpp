// A tiny shared object that logs through the foundation library. Its only
// export is its entry point: the logging engine stays private to it.
#include "dongle_log.h"

extern "C" __attribute__((visibility("default"))) int dongle_log_probe_run(const char* cfg_file) {
    sr_donglelog_Cfg cfg("probe.log", "probe", lgm_text);
    int rc = sr_donglelog::open(cfg_file, "logger", &cfg, nullptr, nullptr, nullptr);
    DONGLELOG_INFO("DongleLogProbe::run | rc:%d", rc);
    DONGLELOG_FUNC_TRACE("DongleLogProbe::run");
    dongleLibLogInit();
    return rc;
}
