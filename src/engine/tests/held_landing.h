// Holds up the landing of a saved file (the exchange that puts it in place),
// as a busy disk or a network home does: linked into a test, it stands in for
// the C library's renameat2.
#pragma once

#include <chrono>

namespace heldlanding {

// From now on every landing waits until release() (or, lest a fault hang
// the test, ten seconds).
void hold();
void release();
// Waits until a landing is waiting; false after `limit`.
bool waitForLanding(std::chrono::milliseconds limit = std::chrono::seconds(10));
// A landing is waiting now.
bool landingWaiting();

// Holds landings while in scope; releases them when it ends.
class Held {
public:
    Held() { hold(); }
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

}  // namespace heldlanding
