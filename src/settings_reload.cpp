/*
 * Loads the module's settings and copies the one value other threads read into an atomic after
 * every load. loadSettingsFile reads the file outright, while SettingsReloader::reload reads it
 * only when the settings find it changed on disk. reload keeps its last outcome, so a missing file
 * is logged once and a failed one stays failed until it changes.
 */
#include "settings_reload.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "dongle_log.h"
#include "inifile.h"
#include "kestime_cfg.h"

namespace modsettings {

namespace {

// Relaxed order is enough: a lone flag that guards no other data.
std::atomic<bool> decodingLogOn{false};

bool fileMissing(const std::string& path) {
    struct stat st;
    // Only ENOENT or ENOTDIR count as missing; a file that is there, or a stat refused for another
    // reason such as EACCES, leaves the open failure an error.
    return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

bool decodingLog() { return decodingLogOn.load(std::memory_order_relaxed); }

void publish(const KestimeCfg& cfg) {
    decodingLogOn.store(cfg.print_decoding_log(), std::memory_order_relaxed);
}

void loadSettingsFile() {
    KestimeCfg& cfg = KestimeCfg::instance();
    const std::string path = getCfgPath();
    const int rc = cfg.loadCfg(path.c_str());
    publish(cfg);
    if (rc != 0) {
        DONGLELOG_ERROR("loadSettingsFile | loadCfg(%s) ret:%d", path.c_str(), rc);
    } else {
        DONGLELOG_INFO("loadSettingsFile | loadCfg(%s) ret:%d", path.c_str(), rc);
    }
    DONGLELOG_INFO("loadSettingsFile | word_num:%d", cfg.preliminary_word_num());
    DONGLELOG_INFO("loadSettingsFile | input_mode:%d", cfg.input_mode());
}

ReloadOutcome SettingsReloader::reload(KestimeCfg& cfg, const std::string& path) {
    if (loadedOnce_ && !cfg.changedOnDisk()) {
        // What the last reload gave still stands: nothing new to read or tell.
        if (last_ == ReloadOutcome::kMissingReported) last_ = ReloadOutcome::kMissingQuiet;
        return last_ == ReloadOutcome::kLoaded ? ReloadOutcome::kUnchanged : last_;
    }
    loadedOnce_ = true;
    const int rc = cfg.reloadCfg();
    publish(cfg);
    if (rc == 0) {
        last_ = ReloadOutcome::kLoaded;
    } else if (rc == inifile::ERR_OPEN_FILE_FAILED && fileMissing(path)) {
        // A file still missing after either missing outcome is not logged again.
        const bool told = last_ == ReloadOutcome::kMissingReported || last_ == ReloadOutcome::kMissingQuiet;
        if (!told) DONGLELOG_INFO("FcitxRimeReset | no settings file %s, defaults in use", path.c_str());
        last_ = told ? ReloadOutcome::kMissingQuiet : ReloadOutcome::kMissingReported;
    } else {
        // The settings model has logged a refusal for the file's size itself.
        if (rc != inifile::ERR_FILE_TOO_LARGE) DONGLELOG_ERROR("FcitxRimeReset | reloadCfg ret:%d", rc);
        last_ = ReloadOutcome::kFailed;
    }
    return last_;
}

}  // namespace modsettings
