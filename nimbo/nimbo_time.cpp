// The time helpers of NimboConfig: request time stamps and file times.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "nimbo_config.h"

namespace NimboConfig {

namespace {

tm localNow() {
    time_t now = time(nullptr);
    tm value{};
    // localtime_r writes into the caller's record, so no static buffer is shared between threads.
    localtime_r(&now, &value);
    return value;
}

}  // namespace

std::string GetUrlFullDateString() {
    tm t = localNow();
    char text[64];
    // Fourteen digits, year first, with no separators.
    snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string GetFullDateString() {
    tm t = localNow();
    char text[80];
    // The fraction after the seconds is always written as 00, because tm has no sub-second field.
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%02d", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0);
    return text;
}

std::string GetDayStr() {
    tm t = localNow();
    char text[48];
    snprintf(text, sizeof(text), "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return text;
}

time_t Gettime() { return time(nullptr); }

tm* Getlocaltime() {
    // One record per thread, so callers on different threads do not overwrite each other.
    static thread_local tm value;
    value = localNow();
    return &value;
}

// A null record gives -1, the same value mktime itself returns when it fails.
time_t localtime2Time(tm* value) { return value ? mktime(value) : static_cast<time_t>(-1); }

int get_file_time(const char* path, time_t& created, time_t& modified) {
    created = 0;
    modified = 0;
    // Both outputs are zeroed first, so a null path or a failed stat leaves them at 0; a null path
    // still returns 0.
    if (!path) return 0;
    struct stat st;
    int rc = stat(path, &st);
    if (rc != 0) return rc;
    modified = st.st_mtime;
    // st_ctime is the file's last status change, and it is reported here as the created time.
    created = st.st_ctime;
    return 0;
}

time_t get_file_mtime(const char* path) {
    time_t created = 0;
    time_t modified = 0;
    // The return code is dropped, so a missing file simply yields 0.
    get_file_time(path, created, modified);
    return modified;
}

}  // namespace NimboConfig
