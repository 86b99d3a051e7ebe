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

// Loads "inputmethod.ini" into the settings and publishes them (at create,
// or once a repair of the user files has run); fcitx's main thread.
void loadSettingsFile();

enum class ReloadOutcome {
    kLoaded,
    kUnchanged,        // the file is as last read: the settings stand
    kMissingReported,  // no file: defaults, told once
    kMissingQuiet,     // still no file: nothing to read again
    kFailed,           // the file exists and cannot be read or parsed, or is too large
};

// The reload at each input reset and focus change. The file is read again only
// when it changed since the last load, so a reset costs a stat. A fresh user
// has no settings file: that is no fault and is logged once; a file that exists
// but cannot be read or parsed, or is refused for its size, is an error logged
// once for each state of the file, and stays failed until it changes.
class SettingsReloader {
public:
    ReloadOutcome reload(KestimeCfg& cfg, const std::string& path);

private:
    ReloadOutcome last_ = ReloadOutcome::kLoaded;
    bool loadedOnce_ = false;
};

}  // namespace modsettings
