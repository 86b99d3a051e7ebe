// The fcitx 4 entry of the module: the exported input-method class, the create
// callback that sets the module up in a fixed order, and the destroy callback.
#include <fcitx/hook.h>
#include <fcitx/ime.h>
#include <fcitx/instance.h>
#include <libintl.h>

#include "dongle_log.h"
#include "dump_tool.h"
#include "exit_signals.h"
#include "fcitx_kestime.h"
#include "grpc_wapper.h"
#include "iat_wapper.h"
#include "imehotkey.h"
#include "input_callbacks.h"
#include "main_thread_queue.h"
#include "module_env.h"
#include "settings_reload.h"
#include "settings_save_retry.h"
#include "startup_thread.h"
#include "status_buttons.h"
#include "user_files_repair.h"
#include "voice_control.h"

// Freed at the process's end like any global, unless a start-up thread that
// could not be stopped in time still uses it then.
Engine& e = *new Engine;
std::atomic<bool> e_ok{false};
CIMEHotKeyMgr* photkeymgr = nullptr;
GrpcWapper grpcWapper;
std::map<int, std::string> speech_param;

const char* kestimeText(const char* text) { return dgettext(KESTIME_DOMAIN, text); }

std::string loggableText(const std::string& text) {
    // Called on dispatch threads too: the published copy, never the settings object.
    if (modsettings::decodingLog()) return text;
    return "<" + std::to_string(text.size()) + " bytes>";
}

void writeBeforeASignalEnd() {
    lastUserFilesRepair();
    if (e_ok.load(std::memory_order_acquire)) e.FlushUserdictResource();
    modsettings::SaveRetry::instance().lastTry();
}

namespace {

struct EngineAtExit {
    ~EngineAtExit() {
        if (startupLeftEngine()) delete &e;
    }
} engineAtExit;

void registerInputMethod(FcitxInstance* instance, _FcitxRime* rime) {
    FcitxIMIFace iface;
    memset(&iface, 0, sizeof(iface));
    iface.ResetIM = FcitxRimeReset;
    iface.DoInput = FcitxRimeDoInput;
    iface.GetCandWords = FcitxRimeGetCandWords;
    iface.Init = FcitxRimeInit;
    iface.ReloadConfig = FcitxRimeReloadConfig;
    iface.DoReleaseInput = FcitxRimeDoReleaseInput;
    iface.OnClose = FcitxRimeOnClose;
    iface.Save = FcitxRimeSave;
    FcitxInstanceRegisterIMv2(instance, rime, KESTIME_IM_NAME, kestimeText("Kestime"), "kestime", iface, 10,
                              "zh_CN");
}

// A signal that ends fcitx first has the user's data written on the main thread.
void watchExitSignals() {
    const int kWaitMs = 3000;
    exitsignals::install(
        [](std::function<void()> task) {
            // A key held for a stuck start-up would hold the flush, and the end, behind it.
            releaseStartupWaits();
            return MainThreadQueue::instance().post(std::move(task));
        },
        writeBeforeASignalEnd, kWaitMs);
}

void* FcitxRimeCreate(FcitxInstance* instance) {
    set_dongle_base_path("", "");
    dongleLibLogInit();
    DONGLELOG_FUNC_TRACE("FcitxRimeCreate");
    set_LD_LIBRARY_PATH();
    setChttrans2Default();
    grpcWapper.StartServer();
    DumpTool::getInstance()->setAppName("fcitx-kestime");
    // Before anything reads the user files: they may be the ones to come back.
    openUserFiles(instance);
    iatWapper->LoginVox();

    _FcitxRime* rime = new _FcitxRime();
    rime->owner = instance;
    registerInputMethod(instance, rime);
    registerStatusButtons(rime);
    FcitxIMEventHook hook;
    hook.func = FcitxRimeResetUI;
    hook.arg = rime;
    FcitxInstanceRegisterResetInputHook(instance, hook);
    // Without the main-loop add-on, work from other threads reaches fcitx by a timeout.
    MainThreadQueue::instance().attachTimeout(instance);
    watchExitSignals();
    startStartupThread();
    fillSpeechParams();
    prepareDictation();
    photkeymgr = new CIMEHotKeyMgr(rime);
    photkeymgr->RegistHotKey();
    return rime;
}

void FcitxRimeDestroy(void* arg) {
    DONGLELOG_FUNC_TRACE("FcitxRimeDestroy");
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    // Everything below may free what the start-up thread loads into.
    // A stuck start-up (a home folder on an unreachable network), or one inside
    // a long call, must not hold fcitx's end for long.
    const bool startupLeft = stopStartupThread(kStartupStepStuck);
    if (!startupLeft) {
        DONGLELOG_ERROR(
            "FcitxRimeDestroy | start-up still loading (no progress for, or not stopped within, %lld ms): "
            "the engine is left to it",
            static_cast<long long>(kStartupStepStuck.count()));
    }
    // Before the last writes: a repair that failed gets its last try.
    lastUserFilesRepair();
    closeUserFiles();
    FcitxRimeVoiceForget(rime);
    rime->sess.Destroy(&e);
    if (photkeymgr) {
        photkeymgr->UnRegistHotKey();
        delete photkeymgr;
        photkeymgr = nullptr;
    }
    if (startupLeft && e_ok.load(std::memory_order_acquire)) {
        e.UnloadResource(-1);
        e.Release();
        Engine::UnloadLibrary();
        e_ok.store(false, std::memory_order_release);
    }
    // A change of the settings still not on disk gets its last try.
    modsettings::SaveRetry::instance().stop();
    // Only now: a signal during the writes above would have cut them short.
    exitsignals::uninstall();
    // Work still queued for this record must not reach it once it is freed.
    grpcWapper.forgetIme(rime);
    grpcWapper.stopNotifier();
    delete rime;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) FcitxIMClass ime = {FcitxRimeCreate, FcitxRimeDestroy};
__attribute__((visibility("default"))) int ABI_VERSION = FCITX_ABI_VERSION;
}
