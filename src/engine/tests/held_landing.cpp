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

void waitWhileHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!holding) return;
    ++waiting;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [] { return !holding; });
    --waiting;
    changed.notify_all();
}

// The failure of a landing refused now; 0 when it goes ahead.
int refusedWith(unsigned int flags) { return flags != 0 ? refusal.load() : 0; }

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

void refuse(int err) { refusal = err; }

bool landingWaiting() {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting > 0;
}

}  // namespace heldlanding

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) noexcept {
    heldlanding::waitWhileHeld();
    if (const int err = heldlanding::refusedWith(flags)) {
        errno = err;
        return -1;
    }
    return static_cast<int>(syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, flags));
}
