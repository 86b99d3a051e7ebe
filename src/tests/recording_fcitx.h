// fcitx's main loop as the module's settings and hotkey glue meets it, without
// a running fcitx. A test program that links recording_fcitx.cpp has these in
// place of libfcitx-core's own: a timeout the module sets is recorded and waits
// until the test fires it, as fcitx's main loop would once its wait is over, so
// no test sleeps through the module's waits. Hotkey filters and the buttons'
// texts go nowhere: the tests look at what the module keeps of them.
#pragma once

#include <fcitx/instance.h>

#include <vector>

namespace recordingfcitx {

struct Timeout {
    long milli;
    FcitxTimeoutCallback callback;
    void* arg;
};

// The instance to hand to the module; nothing reads through it.
FcitxInstance* instance();
// The timeouts set and neither fired nor removed yet, in the order set.
const std::vector<Timeout>& timeouts();
// Fires the timeout set first, forgotten first as fcitx forgets a timeout it
// fires; false when none is set.
bool fireFirst();

}  // namespace recordingfcitx
