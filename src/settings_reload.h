// The module's settings after each load of "inputmethod.ini". fcitx's main
// thread loads the file (at start and at every input reset); the values other
// threads read are published here as atomics, so no thread reads a setting
// while the main thread rewrites it.
#pragma once

#include <string>

class KestimeCfg;

namespace modsettings {

// "print_decoding_log" as last loaded; safe on any thread.
bool decodingLog();
// Publishes the values other threads read; call after each load.
void publish(const KestimeCfg& cfg);

enum class ReloadOutcome {
    kLoaded,
    kMissingReported,  // no file: defaults, told once
    kMissingQuiet,     // still no file: nothing to read again
    kFailed,           // the file exists and cannot be read or parsed
};

// The reload at each input reset. A fresh user has no settings file: that is
// no fault and is logged once, while a file that exists but cannot be read or
// parsed stays an error at every reset.
class SettingsReloader {
public:
    ReloadOutcome reload(KestimeCfg& cfg, const std::string& path);

private:
    bool missingReported_ = false;
};

}  // namespace modsettings
