// Holds up the landing of a saved file (the exchange that puts it in place),
// as a busy disk or a network home does, or refuses it as a file system
// without an exchange does: linked into a test, it stands in for the C
// library's renameat2.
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

// From now on every exchange and every rename that must not replace fails
// with `err` (EINVAL: as on a file system that knows neither); 0 ends that.
void refuse(int err);

// From now on the first `passing` of them go ahead and the later ones fail
// with `err` (EIO: a put-back that fails); refuse(0) ends that too.
void refuseAfter(int passing, int err);

// From now on the `nth` of them (counted from 1) ends the process with
// _exit(0), before it is made or, with `after`, once it is made: a save
// killed at that point.
void exitAt(int nth, bool after);

// Refuses them while in scope.
class Refused {
public:
    explicit Refused(int err) { refuse(err); }
    ~Refused() { refuse(0); }
    Refused(const Refused&) = delete;
    Refused& operator=(const Refused&) = delete;
};

// Holds landings while in scope; releases them when it ends.
class Held {
public:
    Held() { hold(); }
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

}  // namespace heldlanding
