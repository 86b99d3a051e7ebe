/*
 * Replaces fcitx's timeout, hotkey and status calls with extern "C" functions that need no running
 * fcitx. Each timeout added is stored in g_timeouts, and fireFirst removes and runs them one at a
 * time.
 */
#include "recording_fcitx.h"

#include <fcitx/hook.h>
#include <fcitx/ui.h>

namespace {

std::vector<recordingfcitx::Timeout> g_timeouts;
// Ids count up from 1 and are only returned; nothing here looks them up.
uint64_t g_lastTimeoutId = 0;
// Only its address is used, which gives instance a distinct non-null pointer.
char g_instance;

}  // namespace

namespace recordingfcitx {

FcitxInstance* instance() { return reinterpret_cast<FcitxInstance*>(&g_instance); }

const std::vector<Timeout>& timeouts() { return g_timeouts; }

bool fireFirst() {
    if (g_timeouts.empty()) return false;
    // Copied and erased before the call, so a callback that adds or removes timeouts can change
    // g_timeouts safely while first is still used.
    const Timeout first = g_timeouts.front();
    g_timeouts.erase(g_timeouts.begin());
    first.callback(first.arg);
    return true;
}

}  // namespace recordingfcitx

extern "C" {

uint64_t FcitxInstanceAddTimeout(FcitxInstance*, long int milli, FcitxTimeoutCallback callback, void* arg) {
    g_timeouts.push_back({milli, callback, arg});
    return ++g_lastTimeoutId;
}

// Removes only the earliest timeout with this callback and returns true, or false when none
// matches.
boolean FcitxInstanceRemoveTimeoutByFunc(FcitxInstance*, FcitxTimeoutCallback callback) {
    for (auto it = g_timeouts.begin(); it != g_timeouts.end(); ++it) {
        if (it->callback != callback) continue;
        g_timeouts.erase(it);
        return true;
    }
    return false;
}

// The filter and the status texts are accepted and dropped.
void FcitxInstanceRegisterHotkeyFilter(FcitxInstance*, FcitxHotkeyHook) {}

void FcitxUISetStatusString(FcitxInstance*, const char*, const char*, const char*) {}

}  // extern "C"
