/*
 * Saves the settings again through fcitx timeouts on the main thread after a save failed. arm sets
 * one timeout at RetryDelay's next wait, and onTimeout runs tryAgain, which saves, publishes the
 * settings and refreshes the buttons. tryAgain then arms again while changes stay unsaved, or
 * resets the delay once they land. writesAllowed and stop remove a set timeout before they save.
 */
#include "settings_save_retry.h"

#include "dongle_log.h"
#include "kestime_cfg.h"
#include "settings_reload.h"
#include "status_buttons.h"

namespace modsettings {

SaveRetry& SaveRetry::instance() {
    static SaveRetry retry;
    return retry;
}

void SaveRetry::arm(FcitxInstance* instance) {
    const KestimeCfg& cfg = KestimeCfg::instance();
    // armed_ keeps to one timeout set at a time.
    if (!instance || armed_ || !cfg.hasUnsavedChanges() || cfg.writesHeld()) return;
    const long wait = static_cast<long>(delay_.next().count());
    DONGLELOG_WARN("SaveRetry::arm | settings not on disk, saved again in %ld ms", wait);
    instance_ = instance;
    armed_ = true;
    FcitxInstanceAddTimeout(instance, wait, &SaveRetry::onTimeout, this);
}

void SaveRetry::writesAllowed(FcitxInstance* instance) {
    if (armed_ && instance_) FcitxInstanceRemoveTimeoutByFunc(instance_, &SaveRetry::onTimeout);
    armed_ = false;
    instance_ = instance;
    if (KestimeCfg::instance().hasUnsavedChanges()) tryAgain();
}

void SaveRetry::stop() {
    if (armed_ && instance_) FcitxInstanceRemoveTimeoutByFunc(instance_, &SaveRetry::onTimeout);
    armed_ = false;
    lastTry();
}

void SaveRetry::lastTry() {
    KestimeCfg& cfg = KestimeCfg::instance();
    if (!cfg.hasUnsavedChanges()) return;
    const int rc = cfg.saveUnsaved();
    if (rc != 0) {
        DONGLELOG_ERROR("SaveRetry::lastTry | settings not on disk at the end, ret:%d", rc);
    } else {
        DONGLELOG_INFO("SaveRetry::lastTry | settings saved as fcitx ends");
    }
}

void SaveRetry::onTimeout(void* arg) { static_cast<SaveRetry*>(arg)->tryAgain(); }

void SaveRetry::tryAgain() {
    // Cleared first: with it still set, the arm below would return at once and no next try would
    // be set.
    armed_ = false;
    KestimeCfg& cfg = KestimeCfg::instance();
    // The save logs why it failed; arm says when the next try is.
    cfg.saveUnsaved();
    // The save read the file again when another program had written it.
    publish(cfg);
    refreshSettingButtons(instance_);
    if (cfg.hasUnsavedChanges()) {
        arm(instance_);
        return;
    }
    DONGLELOG_INFO("SaveRetry::tryAgain | settings saved");
    // Once a save lands, the next failure waits the first delay again.
    delay_.reset();
}

}  // namespace modsettings
