// The settings file written again after a save of the module's own change
// failed (a full disk). The change stands in KestimeCfg; a fcitx timeout on
// the main thread, where KestimeCfg lives, saves it again after RetryDelay's
// waits until it lands, so it is on disk once there is room, with no key typed.
#pragma once

#include <fcitx/instance.h>

#include "retry_delay.h"

namespace modsettings {

class SaveRetry {
public:
    static SaveRetry& instance();

    // After a failed save: a try is set unless one is due already, or the
    // settings' writes are held (writesAllowed then saves).
    void arm(FcitxInstance* instance);
    // The settings' writes are no longer held: the changes held meanwhile are
    // saved now, and again after RetryDelay's waits should that fail.
    void writesAllowed(FcitxInstance* instance);
    // The module ends: no try is left set, and a last one is made now.
    void stop();
    // A last try now, as fcitx ends by a signal, where the module's destroy
    // never runs; a try set stays set should fcitx go on.
    void lastTry();

private:
    SaveRetry() = default;
    static void onTimeout(void* arg);
    void tryAgain();

    FcitxInstance* instance_ = nullptr;
    bool armed_ = false;
    RetryDelay delay_;
};

}  // namespace modsettings
