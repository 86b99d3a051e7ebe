#include "settings_reload.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "dongle_log.h"
#include "kestime_cfg.h"

namespace modsettings {

namespace {

std::atomic<bool> decodingLogOn{false};

}  // namespace

bool decodingLog() { return decodingLogOn.load(std::memory_order_relaxed); }

void publish(const KestimeCfg& cfg) {
    decodingLogOn.store(cfg.print_decoding_log(), std::memory_order_relaxed);
}

ReloadOutcome SettingsReloader::reload(KestimeCfg& cfg, const std::string& path) {
    const int rc = cfg.reloadCfg();
    publish(cfg);
    if (rc == 0) return ReloadOutcome::kLoaded;
    DONGLELOG_ERROR("FcitxRimeReset | reloadCfg ret:%d", rc);
    return ReloadOutcome::kFailed;
}

}  // namespace modsettings
