/*
 * Replaces renameat2 for the test process: each call first waits while a hold is on, then calls
 * with nonzero flags are counted, may end the process at a chosen count before or after the real
 * rename, and may be failed with a chosen errno. Other calls go straight to the system call
 * through syscall(). The test thread steers all this with hold, release, refuse, refuseAfter and
 * exitAt; waitForLanding blocks it until a call is parked. holding and waiting sit under the
 * mutex, the counters in atomics.
 */
#include "held_landing.h"

#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace heldlanding {
namespace {

std::mutex mutex;
std::condition_variable changed;
bool holding = false;
int waiting = 0;
std::atomic<int> refusal{0};
std::atomic<int> passing{-1};  // landings let through before the refusal; -1: none counted
std::atomic<int> exitCall{0};
std::atomic<bool> exitAfter{false};
std::atomic<int> counted{0};  // landings seen since refuseAfter() or exitAt()

void waitWhileHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!holding) return;
    // The parked call is counted and announced so waitForLanding and landingWaiting see it.
    ++waiting;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [] { return !holding; });
    --waiting;
    changed.notify_all();
}

// The failure of a landing refused now (the `call`th counted); 0 when it goes ahead.
int refusedWith(unsigned int flags, int call) {
    if (flags == 0) return 0;
    const int through = passing.load();
    // With passing -1 every flagged call is refused; refuseAfter(2, EIO) lets calls 1 and 2
    // through and fails the third. A refusal of 0 lets everything through.
    return through < 0 || call > through ? refusal.load() : 0;
}

// Counts a landing (an exchange or a rename that must not replace); its number.
int countLanding(unsigned int flags) { return flags != 0 ? ++counted : 0; }

void exitIfAt(int call, bool after) {
    // Call 0 is an unflagged rename, so exitAt(0, ...) never ends the process.
    if (call != 0 && call == exitCall.load() && after == exitAfter.load()) _exit(0);
}

}  // namespace

void hold() {
    std::lock_guard<std::mutex> lock(mutex);
    holding = true;
}

void release() {
    std::lock_guard<std::mutex> lock(mutex);
    holding = false;
    changed.notify_all();
}

bool waitForLanding(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [] { return waiting > 0; });
}

void refuse(int err) {
    passing = -1;
    refusal = err;
}

void refuseAfter(int through, int err) {
    counted = 0;
    passing = through;
    refusal = err;
}

void exitAt(int nth, bool after) {
    counted = 0;
    exitAfter = after;
    exitCall = nth;
}

bool landingWaiting() {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting > 0;
}

}  // namespace heldlanding

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) noexcept {
    heldlanding::waitWhileHeld();
    // Renames without flags are never counted, refused or stopped.
    const int call = heldlanding::countLanding(flags);
    heldlanding::exitIfAt(call, false);
    if (const int err = heldlanding::refusedWith(flags, call)) {
        errno = err;
        return -1;
    }
    const int rc = static_cast<int>(syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, flags));
    // The exit "after" happens only when the rename succeeded.
    if (rc == 0) heldlanding::exitIfAt(call, true);
    return rc;
}
