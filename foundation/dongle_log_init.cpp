// The input-method module's opener of its log, and the base folders.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "dongle_log.h"
#include "dongle_log_open.h"
#include "sp_exe_path.h"
#include "sp_home.h"
#include "sp_path.h"
#include "thread_mutex.h"

namespace {

// Read before the lock by every caller after the first: an atomic.
std::atomic<bool> dongleLibLogInit_inited{false};
// Held only around the first open, so a thread that arrives during it waits instead of opening a
// second log.
thread_mutex dongleLibLogInit_mutex;

thread_mutex dongle_base_path_mutex;
std::string dongle_conf_base_path;
std::string dongle_log_base_path;

}  // namespace

// The flag is checked without the lock for the common case and again under it, so only one of two
// racing first callers opens. It is stored with release order after the open, so a caller that
// sees it true also sees the opened log.
void dongleLibLogInit() {
    if (dongleLibLogInit_inited.load(std::memory_order_acquire)) return;
    mutex_guard<thread_mutex> guard(dongleLibLogInit_mutex);
    if (dongleLibLogInit_inited.load(std::memory_order_acquire)) return;

    const std::string home = sp::home_env("NULL");
    const ImeLogPaths paths = imeLogPaths("fcitx-kestime");
    const std::string& cfg_file = paths.cfgFile;
    const std::string& log_file = paths.logFile;
    printf("fcitx-kestime | cfg_file:%s, log_file:%s\n", cfg_file.c_str(), log_file.c_str());
    // A failed open leaves the engine without a file; nothing retries.
    openImeLog(paths, "dongle log");
    dongleLibLogInit_inited.store(true, std::memory_order_release);

    for (int i = 0; i < 3; ++i) {
        DONGLELOG_WARN("fcitx-kestime | pHOME:%s, cfg_file:%s, log_file:%s", home.c_str(), cfg_file.c_str(),
                       log_file.c_str());
    }
}

// The paths are taken by value so an empty one can be replaced by the binary's folder. Both are
// stored under one lock, so a getter never pairs a new path with an old one.
void set_dongle_base_path(std::string conf_base_path, std::string log_base_path) {
    if (conf_base_path.empty()) conf_base_path = sp::get_bin_path();
    if (log_base_path.empty()) log_base_path = sp::get_bin_path();
    {
        mutex_guard<thread_mutex> guard(dongle_base_path_mutex);
        dongle_conf_base_path = conf_base_path;
        dongle_log_base_path = log_base_path;
    }
    printf(
        "set_conf_path_base | well find config in dongle_conf_path_base:%s, write log in "
        "dongle_log_base_path:%s \n",
        conf_base_path.c_str(), log_base_path.c_str());
}

// Returns a copy made under the lock, so a concurrent set cannot change it while it is being read.
std::string get_dongle_conf_base_path() {
    mutex_guard<thread_mutex> guard(dongle_base_path_mutex);
    return dongle_conf_base_path;
}

std::string get_dongle_log_base_path() {
    mutex_guard<thread_mutex> guard(dongle_base_path_mutex);
    return dongle_log_base_path;
}
