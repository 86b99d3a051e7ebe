#include "held_landing.h"

#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace heldlanding {
namespace {

std::mutex mutex;
std::condition_variable changed;
bool holding = false;
int waiting = 0;

void waitWhileHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!holding) return;
    ++waiting;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [] { return !holding; });
    --waiting;
    changed.notify_all();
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

bool landingWaiting() {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting > 0;
}

}  // namespace heldlanding

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) noexcept {
    heldlanding::waitWhileHeld();
    return static_cast<int>(syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, flags));
}
