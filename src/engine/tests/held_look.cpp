/*
 * Replaces stat: every call passes through onLook before the real stat, found with
 * dlsym(RTLD_NEXT). While hold(path) is on, other threads' looks at that exact path wait for
 * release, capped at ten seconds. The holding thread passes, running the callback set by
 * beforeOwnLook first.
 */
#include "held_look.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace heldlook {
namespace {

std::mutex mutex;
std::condition_variable changed;
bool holding = false;
std::string heldPath;
std::thread::id holder;
std::function<void()> beforeHolderLooks;

void onLook(const char* path) {
    std::unique_lock<std::mutex> lock(mutex);
    if (heldPath.empty() || heldPath != path) return;
    if (std::this_thread::get_id() == holder) {
        std::function<void()> before;
        // The swap empties the callback so it runs once; running it outside the lock lets it call
        // release or beforeOwnLook without locking the mutex twice.
        before.swap(beforeHolderLooks);
        lock.unlock();
        if (before) before();
        return;
    }
    changed.wait_for(lock, std::chrono::seconds(10), [] { return !holding; });
}

}  // namespace

void hold(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    heldPath = path;
    holder = std::this_thread::get_id();
    holding = true;
}

void release() {
    std::lock_guard<std::mutex> lock(mutex);
    holding = false;
    changed.notify_all();
}

void beforeOwnLook(std::function<void()> before) {
    std::lock_guard<std::mutex> lock(mutex);
    beforeHolderLooks = std::move(before);
}

}  // namespace heldlook

extern "C" int stat(const char* path, struct stat* st) {
    typedef int (*StatFn)(const char*, struct stat*);
    static const StatFn real = reinterpret_cast<StatFn>(dlsym(RTLD_NEXT, "stat"));
    heldlook::onLook(path);
    return real(path, st);
}
