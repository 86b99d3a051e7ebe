/*
 * Registers the module's five status buttons with fcitx and keeps their texts in step with the
 * KestimeCfg singleton. Each setting toggle flips one value through a KestimeCfg setter, which
 * returns nonzero on a failed save. It then rereads the config through the matching refresh
 * function, so a label always shows the value held in memory, saved or not. The voice button
 * touches no setting and only starts or stops dictation. Button names in registration, visibility
 * and refresh calls must match exactly, or fcitx is addressed about a status that was never
 * registered.
 */
#include "status_buttons.h"

#include <fcitx/ui.h>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "iat_wapper.h"
#include "input_callbacks.h"
#include "kestime_cfg.h"
#include "settings_save_retry.h"
#include "voice_control.h"

namespace {

// Every helper below reads the live singleton at call time, so labels and icons follow the latest
// toggle with no cached copy.
KestimeCfg& cfg() { return KestimeCfg::instance(); }

// Only the value 1 picks the first text; 2 or any other value picks the second.
const char* enzhText() { return kestimeText(cfg().enzh() == 1 ? "中文" : "英文"); }
bool isPinyin() { return cfg().input_mode() == 1; }
bool isFullPinyin() { return cfg().phonetic_habit() == 1; }
// Any nonzero value picks the hide label and zero the show label, matching the 0/1 toggle further
// down.
const char* statusBarText() { return cfg().status_bar_display() != 0 ? "隐藏状态栏" : "显示状态栏"; }

// The change stands as shown and is saved again until it lands.
void saveFailed(_FcitxRime* rime, const char* who, int rc) {
    // A zero return means the setter saved the file, so there is nothing to log or retry.
    if (rc == 0) return;
    DONGLELOG_ERROR("%s | saving inputmethod.ini failed, ret:%d", who, rc);
    // Arming the retry leaves the new value in memory; the retry is keyed to the fcitx instance,
    // not to the button that failed.
    modsettings::SaveRetry::instance().arm(rime->owner);
}

}  // namespace

void registerStatusButtons(_FcitxRime* rime) {
    FcitxInstance* instance = rime->owner;
    FcitxUIRegisterComplexStatus(instance, rime, "kestime-enzh", enzhText(), enzhText(), FcitxRimeToggleEnzh,
                                 FcitxRimeGetEnzhIcon);
    FcitxUIRegisterComplexStatus(instance, rime, "kestime-wupin", isPinyin() ? "塔文拼音" : "塔文五笔",
                                 kestimeText(isPinyin() ? "塔文拼音正在使用" : "塔文五笔正在使用"),
                                 FcitxRimeToggleWuPin, FcitxRimeGetWuPinIcon);
    const char* shuangpin = kestimeText(isFullPinyin() ? "塔文全拼" : "塔文双拼");
    FcitxUIRegisterComplexStatus(instance, rime, "kestime-shuangpin", shuangpin, shuangpin,
                                 FcitxRimeToggleshuangpin, FcitxRimeGetshuangpinIcon);
    FcitxUIRegisterComplexStatus(instance, rime, "kestime-statusbar", statusBarText(),
                                 kestimeText(statusBarText()), FcitxRimeToggleStatusBarDisplay,
                                 FcitxRimeGetStatusBarDisplayIcon);
    FcitxUIRegisterComplexStatus(instance, rime, "kestime-voice", kestimeText("点击进行塔文语音输入"),
                                 kestimeText("点击进行塔文语音输入"), FcitxRimeToggleVoice,
                                 FcitxRimeGetVoiceIcon);
    // Registration always leaves all five hidden, whatever the settings say.
    setStatusButtonsVisible(instance, false);
}

void setStatusButtonsVisible(FcitxInstance* instance, bool visible) {
    // The order the reset-input hook has always used.
    const char* const order[] = {"kestime-wupin", "kestime-voice", "kestime-enzh", "kestime-shuangpin",
                                 "kestime-statusbar"};
    // The same five names as registered; a button missing from this list would stay hidden
    // forever.
    for (const char* name : order) FcitxUISetStatusVisable(instance, name, visible);
}

void refreshEnzhButton(FcitxInstance* instance) {
    FcitxUISetStatusString(instance, "kestime-enzh", enzhText(), enzhText());
}

void refreshWuPinButton(FcitxInstance* instance) {
    FcitxUISetStatusString(instance, "kestime-wupin", isPinyin() ? "塔文拼音" : "塔文五笔",
                           kestimeText(isPinyin() ? "塔文拼音正在使用" : "塔文五笔正在使用"));
}

void refreshShuangpinButton(FcitxInstance* instance) {
    const char* text = isFullPinyin() ? "塔文全拼" : "塔文双拼";
    FcitxUISetStatusString(instance, "kestime-shuangpin", text, kestimeText(text));
}

void refreshStatusBarButton(FcitxInstance* instance) {
    FcitxUISetStatusString(instance, "kestime-statusbar", statusBarText(), kestimeText(statusBarText()));
}

// The voice button is left out because its text never depends on a setting.
void refreshSettingButtons(FcitxInstance* instance) {
    refreshWuPinButton(instance);
    refreshEnzhButton(instance);
    refreshShuangpinButton(instance);
    refreshStatusBarButton(instance);
}

void FcitxRimeToggleEnzh(void* arg) {
    DONGLELOG_FUNC_TRACE("FcitxRimeToggleEnzh");
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    // 1 becomes 2 and any other value, 2 or unexpected, becomes 1. For example, enzh 2 is written
    // as 1, then the label is reread and input is reset with the new value.
    saveFailed(rime, "FcitxRimeToggleEnzh", cfg().enzh(cfg().enzh() == 1 ? 2 : 1));
    refreshEnzhButton(rime->owner);
    FcitxRimeReset(rime);
}

void FcitxRimeToggleWuPin(void* arg) {
    DONGLELOG_FUNC_TRACE("FcitxRimeToggleWuPin");
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    saveFailed(rime, "FcitxRimeToggleWuPin", cfg().input_mode(cfg().input_mode() == 1 ? 2 : 1));
    refreshWuPinButton(rime->owner);
    FcitxRimeReset(rime);
}

void FcitxRimeToggleshuangpin(void* arg) {
    DONGLELOG_FUNC_TRACE("FcitxRimeToggleshuangpin");
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    // Two saves in a row, each armed for retry on its own; the first flips 1 and 2 as in the enzh
    // toggle.
    saveFailed(rime, "FcitxRimeToggleshuangpin", cfg().phonetic_habit(cfg().phonetic_habit() == 1 ? 2 : 1));
    refreshShuangpinButton(rime->owner);
    // Choosing full or double pinyin always returns to pinyin input.
    saveFailed(rime, "FcitxRimeToggleshuangpin", cfg().input_mode(1));
    // Needed because forcing input_mode to 1 may have changed it from 2, which alters the wupin
    // label.
    refreshWuPinButton(rime->owner);
    FcitxRimeReset(rime);
}

void FcitxRimeToggleStatusBarDisplay(void* arg) {
    DONGLELOG_FUNC_TRACE("FcitxRimeToggleStatusBarDisplay");
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    // Any nonzero value goes to 0 and 0 goes to 1. Unlike the other toggles, no input reset
    // follows, since only the label changes.
    saveFailed(rime, "FcitxRimeToggleStatusBarDisplay",
               cfg().status_bar_display(cfg().status_bar_display() != 0 ? 0 : 1));
    refreshStatusBarButton(rime->owner);
}

void FcitxRimeToggleVoice(void* arg) {
    DONGLELOG_FUNC_TRACE("FcitxRimeToggleVoice");
    // One button both starts and stops dictation, chosen by whether the recognizer is working now;
    // stopping needs no module pointer.
    if (iatWapper->isWorking()) {
        DONGLELOG_INFO("FcitxRimeToggleVoice | stop dictation");
        FcitxRimeStopIat();
    } else {
        DONGLELOG_INFO("FcitxRimeToggleVoice | start dictation");
        FcitxRimeStartIat(static_cast<_FcitxRime*>(arg));
    }
}

// Only the wupin and voice buttons return icon names; the wupin one is chosen from input_mode at
// each call, so it follows the toggle.
const char* FcitxRimeGetEnzhIcon(void*) { return ""; }
const char* FcitxRimeGetWuPinIcon(void*) { return isPinyin() ? "kestime-pinyin" : "kestime-wubi"; }
const char* FcitxRimeGetshuangpinIcon(void*) { return ""; }
const char* FcitxRimeGetStatusBarDisplayIcon(void*) { return ""; }
const char* FcitxRimeGetVoiceIcon(void*) { return "kestime-voice"; }
