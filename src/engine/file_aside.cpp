/*
 * Moves an unusable file aside under a fresh, time-stamped name in the same folder, so it is kept
 * and not overwritten.
 */
#include "file_aside.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

// A name for the copy that no earlier copy holds.
std::string freeAsideName(const std::string& path) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    char millis[8];
    snprintf(millis, sizeof(millis), "-%03d", static_cast<int>(now.tv_usec / 1000));
    const std::string base = path + ".unreadable-" + stamp + millis;
    std::string name = base;
    struct stat st;
    // lstat counts any entry, a dangling link included, as taken, and each clash tries the next
    // suffix: base, then base-1, then base-2.
    for (int n = 1; lstat(name.c_str(), &st) == 0; ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

std::string setFileAside(const std::string& path) {
    const std::string aside = freeAsideName(path);
    if (rename(path.c_str(), aside.c_str()) != 0) return std::string();
    return aside;
}
