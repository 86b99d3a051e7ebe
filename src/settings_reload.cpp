#include "settings_reload.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "dongle_log.h"
#include "inifile.h"
#include "kestime_cfg.h"

namespace modsettings {

namespace {

std::atomic<bool> decodingLogOn{false};

bool fileMissing(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

bool decodingLog() { return decodingLogOn.load(std::memory_order_relaxed); }

void publish(const KestimeCfg& cfg) {
    decodingLogOn.store(cfg.print_decoding_log(), std::memory_order_relaxed);
}

ReloadOutcome SettingsReloader::reload(KestimeCfg& cfg, const std::string& path) {
    // The defaults from the last reload still stand: nothing new to read.
    if (missingReported_ && fileMissing(path)) return ReloadOutcome::kMissingQuiet;
    const int rc = cfg.reloadCfg();
    publish(cfg);
    if (rc == 0) {
        missingReported_ = false;
        return ReloadOutcome::kLoaded;
    }
    if (rc == inifile::ERR_OPEN_FILE_FAILED && fileMissing(path)) {
        DONGLELOG_INFO("FcitxRimeReset | no settings file %s, defaults in use", path.c_str());
        missingReported_ = true;
        return ReloadOutcome::kMissingReported;
    }
    missingReported_ = false;
    DONGLELOG_ERROR("FcitxRimeReset | reloadCfg ret:%d", rc);
    return ReloadOutcome::kFailed;
}

}  // namespace modsettings
