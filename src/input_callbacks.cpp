#include "input_callbacks.h"

#include <fcitx/context.h>
#include <fcitx/instance.h>
#include <fcitx/ui.h>

#include <cstring>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "grpc_wapper.h"
#include "iat_wapper.h"
#include "imehotkey.h"
#include "kestime_cfg.h"
#include "settings_reload.h"
#include "startup_thread.h"
#include "status_buttons.h"
#include "user_files_gate.h"
#include "user_files_repair.h"
#include "voice_control.h"

namespace {

KestimeCfg& cfg() { return KestimeCfg::instance(); }

// Used on fcitx's main thread only, at input resets.
modsettings::SettingsReloader settingsReloader;

bool isShift(FcitxKeySym sym) { return sym == FcitxKey_Shift_L || sym == FcitxKey_Shift_R; }

// Printable keys are typed text: logged only with the decoding log on.
long loggableKey(FcitxKeySym sym) {
    return (modsettings::decodingLog() || sym >= 0xFF00) ? static_cast<long>(sym) : -1;
}

// True once the engine is ready for keys. A loaded engine is the common case
// of every key: it takes no lock. A start that goes on, however slowly, is
// waited for; one that is stuck (a home folder that no longer answers) must
// not hold fcitx's main thread, with every program's input and fcitx's end
// behind it, for good.
bool waitForEngine() {
    return e_ok.load(std::memory_order_acquire) ||
           (waitStartupDone(kStartupStepStuck) && e_ok.load(std::memory_order_acquire));
}

void commitText(_FcitxRime* rime, const std::string& text) {
    if (text.empty()) return;
    FcitxInputContext* ic = FcitxInstanceGetCurrentIC(rime->owner);
    if (!ic) {
        DONGLELOG_WARN("FcitxRimeDoInputReal | no input context, %s not committed",
                       loggableText(text).c_str());
        return;
    }
    FcitxInstanceCommitString(rime->owner, ic, text.c_str());
    DONGLELOG_INFO("FcitxRimeDoInputReal | commit:%s", loggableText(text).c_str());
}

// Commits the typed letters (Shift or Return) and tells the panel.
void commitDisplayWords(_FcitxRime* rime) {
    commitText(rime, rime->sess.DisplayWords());
    grpcWapper.setGlobalIme(rime);
}

}  // namespace

unsigned maskedKeyState(unsigned state) {
    return state & (FcitxKeyState_SimpleMask | FcitxKeyState_CapsLock);
}

bool isBlockingModifier(unsigned masked) {
    const unsigned blocking = FcitxKeyState_Ctrl | FcitxKeyState_Super | FcitxKeyState_Super2 |
                              FcitxKeyState_Hyper | FcitxKeyState_Meta;
    return (masked & blocking) != 0;
}

boolean FcitxRimeInit(void* arg) {
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    boolean flag = true;
    FcitxInstanceSetContext(rime->owner, CONTEXT_IM_KEYBOARD_LAYOUT, "us");
    FcitxInstanceSetContext(rime->owner, CONTEXT_DISABLE_AUTO_FIRST_CANDIDATE_HIGHTLIGHT, &flag);
    FcitxInstanceSetContext(rime->owner, CONTEXT_DISABLE_AUTOENG, &flag);
    FcitxInstanceSetContext(rime->owner, CONTEXT_DISABLE_QUICKPHRASE, &flag);
    FcitxRimeUpdateStatus(arg);
    return true;
}

INPUT_RETURN_VALUE FcitxRimeDoInput(void* arg, FcitxKeySym sym, unsigned int state) {
    if (cfg().enzh() != 1) return IRV_TO_PROCESS;
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    DONGLELOG_INFO("FcitxRimeDoInput | sym:%ld, state:%u", loggableKey(sym), state);
    FcitxInputState* input = FcitxInstanceGetInputState(rime->owner);
    const FcitxKeySym origSym = static_cast<FcitxKeySym>(FcitxInputStateGetKeySym(input));
    const unsigned origState = FcitxInputStateGetKeyState(input);
    if (isBlockingModifier(maskedKeyState(state))) return IRV_TO_PROCESS;
    return FcitxRimeDoInputReal(arg, origSym, maskedKeyState(origState));
}

INPUT_RETURN_VALUE FcitxRimeDoInputReal(void* arg, FcitxKeySym sym, unsigned int state) {
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    DONGLELOG_INFO("FcitxRimeDoInputReal | sym：%ld, state:%u", loggableKey(sym), state);
    // Keys typed while the engine loads are held, then handled in order; once
    // the start-up has made no progress for the wait's bound they reach the
    // application as typed.
    if (!waitForEngine()) return IRV_TO_PROCESS;
    // The settings the repair of the user files let be read, before a key uses them.
    settingsFollowRepair();
    const ProcessKeyResult r = rime->sess.ProcessKey(&e, sym);
    if (r == ORR_COMMIT_RESULT) {
        std::string text;
        if (rime->sess.GetCommit(&e, sym, text)) {
            commitText(rime, text);
            grpcWapper.setGlobalIme(rime);
            return IRV_DISPLAY_CANDWORDS;
        }
    } else if (r != ORR_DISPLAY_CANDWORDS) {
        return IRV_TO_PROCESS;
    }
    if (isShift(sym) && state == 0 && cfg().exchange_handle() != 0) {
        commitDisplayWords(rime);
        rime->sess.Reset(&e, false);
        return IRV_DISPLAY_CANDWORDS;
    }
    if (sym == FcitxKey_Return) {
        const bool wubiClears = cfg().input_mode() == 2 && cfg().five_stroke_enter_function() == 2;
        if (!wubiClears) commitDisplayWords(rime);
        rime->sess.Reset(&e, false);
        return IRV_DISPLAY_CANDWORDS;
    }
    return IRV_DISPLAY_CANDWORDS;
}

INPUT_RETURN_VALUE FcitxRimeDoReleaseInput(void* arg, FcitxKeySym sym, unsigned int state) {
    if (cfg().enzh() == 1)
        DONGLELOG_INFO("FcitxRimeDoReleaseInput | sym:%ld, state:%u", loggableKey(sym), state);
    return IRV_TO_PROCESS;
}

INPUT_RETURN_VALUE FcitxRimeGetCandWord(void* arg, FcitxCandidateWord* word) {
    const int position = (word && word->priv) ? *static_cast<int*>(word->priv) : 10;
    if (position < 0 || position > 9) return IRV_DISPLAY_CANDWORDS;
    return FcitxRimeDoInputReal(arg, static_cast<FcitxKeySym>("1234567890"[position]), 0);
}

boolean FcitxRimePaging(void* arg, boolean prev) {
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    if (!e_ok.load(std::memory_order_acquire)) return true;
    const ProcessKeyResult r = rime->sess.ProcessKey(&e, prev ? FcitxKey_Page_Up : FcitxKey_Page_Down);
    if (r == ORR_DISPLAY_CANDWORDS) {
        FcitxRimeGetCandWords(arg);
        FcitxUIUpdateInputWindow(rime->owner);
    }
    return true;
}

void FcitxRimeReset(void* arg) {
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    FcitxInputState* input = FcitxInstanceGetInputState(rime->owner);
    const FcitxKeySym sym = static_cast<FcitxKeySym>(FcitxInputStateGetKeySym(input));
    const unsigned state = FcitxInputStateGetKeyState(input);
    DONGLELOG_INFO("FcitxRimeReset | sym:%ld, state:%u", loggableKey(sym), state);
    if (isShift(sym) && cfg().exchange_handle() != 0) commitText(rime, rime->sess.DisplayWords());
    if (iatWapper->isWorking()) {
        DONGLELOG_INFO("FcitxRimeReset | stop dictation");
        FcitxRimeStopIat();
    }
    settingsFollowRepair();
    if (photkeymgr) photkeymgr->UpdateHotKey();
    // Not read before the repair of the user files has run. The speech model
    // follows the settings only when they were read again.
    const modsettings::ReloadOutcome outcome = UserFilesGate::instance().mayRead()
                                                   ? settingsReloader.reload(cfg(), getCfgPath())
                                                   : modsettings::ReloadOutcome::kUnchanged;
    if (outcome != modsettings::ReloadOutcome::kUnchanged &&
        outcome != modsettings::ReloadOutcome::kMissingQuiet)
        prepareDictation();
    refreshSettingButtons(rime->owner);
    const bool ready = e_ok.load(std::memory_order_acquire);
    if (ready) rime->sess.Reset(&e, true);
    FcitxInstanceCleanInputWindow(rime->owner);
    FcitxUIUpdateInputWindow(rime->owner);
    grpcWapper.setGlobalIme(rime);
    if (ready) grpcWapper.setOrrEngineInst(&e);
}

void FcitxRimeResetUI(void* arg) {
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    FcitxIM* im = FcitxInstanceGetCurrentIM(rime->owner);
    const bool ours = im && im->uniqueName && strcmp(im->uniqueName, KESTIME_IM_NAME) == 0;
    if (!ours) grpcWapper.setGlobalIme(nullptr);
    DONGLELOG_INFO("FcitxRimeResetUI | im:%s, %s", (im && im->uniqueName) ? im->uniqueName : "",
                   ours ? "visible" : "hide");
    setStatusButtonsVisible(rime->owner, ours);
}

void FcitxRimeReloadConfig(void* arg) {
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    if (e_ok.load(std::memory_order_acquire)) rime->sess.Reset(&e, true);
    FcitxRimeUpdateStatus(arg);
}

void FcitxRimeOnClose(void* arg, FcitxIMCloseEventType type) {
    DONGLELOG_INFO("FcitxRimeOnClose | type:%d", static_cast<int>(type));
}

void FcitxRimeSave(void* arg) {
    if (!e_ok.load(std::memory_order_acquire)) return;
    // fcitx asks for this when it switches away from an input method (the
    // write may then go on behind typing) and when it ends on request (the
    // write is then done before returning). Signals are seen in exit_signals.
    const bool ending = FcitxInstanceGetIsDestroying(static_cast<_FcitxRime*>(arg)->owner);
    DONGLELOG_INFO("FcitxRimeSave | unsaved words:%d, ending:%d", e.unsavedWords(), ending ? 1 : 0);
    // Before the last write: a repair that failed gets its last try.
    if (ending) lastUserFilesRepair();
    e.FlushUserdictResource(ending);
}

void FcitxRimeUpdateStatus(void* arg) { refreshEnzhButton(static_cast<_FcitxRime*>(arg)->owner); }
