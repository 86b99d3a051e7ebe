/* A slow disk under the user's files, preloaded into fcitx by the dictionary
 * save benchmark (bench_dict_save.py): a rename onto "userdict.bin" waits
 * KESTIME_SLOW_RENAME_MS first, and a stat of "userdict.bin" or
 * "usercustom.bin" waits KESTIME_SLOW_STAT_MS, as on a busy disk or a network
 * home. Every other call goes straight to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

static long settingMs(const char* name) {
    const char* text = getenv(name);
    return text ? strtol(text, NULL, 10) : 0;
}

static void waitMs(long ms) {
    if (ms <= 0) return;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

static int named(const char* path, const char* name) {
    if (!path) return 0;
    const char* base = strrchr(path, '/');
    return strcmp(base ? base + 1 : path, name) == 0;
}

static void beforeRename(const char* to) {
    if (named(to, "userdict.bin")) waitMs(settingMs("KESTIME_SLOW_RENAME_MS"));
}

static void beforeStat(const char* path) {
    if (named(path, "userdict.bin") || named(path, "usercustom.bin")) waitMs(settingMs("KESTIME_SLOW_STAT_MS"));
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

EXPORT int rename(const char* from, const char* to) {
    beforeRename(to);
    return REAL(rename)(from, to);
}

EXPORT int renameat(int fromDir, const char* from, int toDir, const char* to) {
    beforeRename(to);
    return REAL(renameat)(fromDir, from, toDir, to);
}

EXPORT int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    beforeRename(to);
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

EXPORT int stat(const char* path, struct stat* st) {
    beforeStat(path);
    return REAL(stat)(path, st);
}

EXPORT int lstat(const char* path, struct stat* st) {
    beforeStat(path);
    return REAL(lstat)(path, st);
}

EXPORT int fstatat(int dir, const char* path, struct stat* st, int flags) {
    beforeStat(path);
    return REAL(fstatat)(dir, path, st, flags);
}

EXPORT int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* st) {
    beforeStat(path);
    return REAL(statx)(dir, path, flags, mask, st);
}

EXPORT int stat64(const char* path, struct stat64* st) {
    beforeStat(path);
    return REAL(stat64)(path, st);
}

EXPORT int lstat64(const char* path, struct stat64* st) {
    beforeStat(path);
    return REAL(lstat64)(path, st);
}

EXPORT int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
    beforeStat(path);
    return REAL(fstatat64)(dir, path, st, flags);
}
