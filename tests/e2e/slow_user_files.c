/* A slow disk under the user's files and the engine's resources, preloaded
 * into fcitx by the dictionary save benchmark (bench_dict_save.py) and by the
 * tests of a slow start:
 * - a rename onto "userdict.bin" waits KESTIME_SLOW_RENAME_MS first, and a
 *   stat of "userdict.bin" or "usercustom.bin" waits KESTIME_SLOW_STAT_MS, as
 *   on a busy disk or a network home;
 * - the files named in KESTIME_SLOW_READ_FILES (base names, separated by
 *   commas) give at most 8 KB per read, each after KESTIME_SLOW_READ_MS, and
 *   opening one first keeps the thread busy for KESTIME_BUSY_OPEN_MS of its
 *   own CPU time, as a long computation inside one call does, or for
 *   KESTIME_STARVED_OPEN_MS of wall time at the lowest priority, behind two
 *   busy threads on its processor, as on a busy machine: ready to run all
 *   along, and given the CPU for a few milliseconds now and then.
 * Every other call goes straight to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

/* What calls of read and fread become where the compiler checks buffer sizes. */
ssize_t __read_chk(int fd, void* buf, size_t count, size_t room);
size_t __fread_chk(void* buf, size_t room, size_t size, size_t count, FILE* file);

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

/* The C library's own, looked up once: reads are many. */
#define REAL(name)                                                                   \
    ({                                                                               \
        static __typeof__(&name) real;                                               \
        __typeof__(&name) found = __atomic_load_n(&real, __ATOMIC_ACQUIRE);          \
        if (!found) {                                                                \
            found = (__typeof__(&name))dlsym(RTLD_NEXT, #name);                      \
            __atomic_store_n(&real, found, __ATOMIC_RELEASE);                        \
        }                                                                            \
        found;                                                                       \
    })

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

/* The descriptors open on a slowed file. */
#define SLOW_FDS 4096
#define SLOW_PIECE 8192
static unsigned char slowFd[SLOW_FDS];

static int slowName(const char* path) {
    const char* list = getenv("KESTIME_SLOW_READ_FILES");
    if (!list || !path) return 0;
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const size_t length = strlen(base);
    for (const char* name = list; *name;) {
        const char* comma = strchr(name, ',');
        const size_t n = comma ? (size_t)(comma - name) : strlen(name);
        if (n == length && strncmp(name, base, n) == 0) return 1;
        if (!comma) break;
        name = comma + 1;
    }
    return 0;
}

static int isSlow(int fd) { return fd >= 0 && fd < SLOW_FDS && __atomic_load_n(&slowFd[fd], __ATOMIC_RELAXED); }

static void markFd(int fd, int slow) {
    if (fd >= 0 && fd < SLOW_FDS) __atomic_store_n(&slowFd[fd], (unsigned char)slow, __ATOMIC_RELAXED);
}

static long cpuMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

static long wallMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

#define STARVERS 2
static int starving;

static void* starve(void* cpu) {
    pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), (cpu_set_t*)cpu);
    volatile unsigned long spin = 0;
    while (__atomic_load_n(&starving, __ATOMIC_RELAXED)) ++spin;
    return NULL;
}

/* Ready to run for `ms` of wall time, and starved of the CPU meanwhile. */
static void starvedFor(long ms) {
    cpu_set_t all, one;
    pthread_getaffinity_np(pthread_self(), sizeof(all), &all);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
    __atomic_store_n(&starving, 1, __ATOMIC_RELAXED);
    pthread_t starvers[STARVERS];
    /* Made first: a new thread takes its maker's policy. */
    for (int i = 0; i < STARVERS; ++i) pthread_create(&starvers[i], NULL, starve, &one);
    int policy;
    struct sched_param priority, idle = {0};
    pthread_getschedparam(pthread_self(), &policy, &priority);
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    const long until = wallMs() + ms;
    volatile unsigned long spin = 0;
    while (wallMs() < until) ++spin;
    __atomic_store_n(&starving, 0, __ATOMIC_RELAXED);
    for (int i = 0; i < STARVERS; ++i) pthread_join(starvers[i], NULL);
    pthread_setschedparam(pthread_self(), policy, &priority);
    pthread_setaffinity_np(pthread_self(), sizeof(all), &all);
}

/* Busy on this thread's CPU, whatever else the machine runs meanwhile; or
 * starved of it. */
static void beforeOpen(const char* path) {
    if (!slowName(path)) return;
    const long until = cpuMs() + settingMs("KESTIME_BUSY_OPEN_MS");
    volatile unsigned long spin = 0;
    while (cpuMs() < until) ++spin;
    const long starved = settingMs("KESTIME_STARVED_OPEN_MS");
    if (starved > 0) starvedFor(starved);
}

static int opened(const char* path, int fd) {
    markFd(fd, slowName(path));
    return fd;
}

/* The mode, which open and openat are given only when they may create. */
#define MODE_OF(flags)                                                           \
    ({                                                                           \
        va_list args;                                                            \
        va_start(args, flags);                                                   \
        const int given = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0; \
        va_end(args);                                                            \
        given;                                                                   \
    })

EXPORT int open(const char* path, int flags, ...) {
    const int mode = MODE_OF(flags);
    beforeOpen(path);
    return opened(path, REAL(open)(path, flags, mode));
}

EXPORT int open64(const char* path, int flags, ...) {
    const int mode = MODE_OF(flags);
    beforeOpen(path);
    return opened(path, REAL(open64)(path, flags, mode));
}

EXPORT int openat(int dir, const char* path, int flags, ...) {
    const int mode = MODE_OF(flags);
    beforeOpen(path);
    return opened(path, REAL(openat)(dir, path, flags, mode));
}

EXPORT int openat64(int dir, const char* path, int flags, ...) {
    const int mode = MODE_OF(flags);
    beforeOpen(path);
    return opened(path, REAL(openat64)(dir, path, flags, mode));
}

EXPORT FILE* fopen(const char* path, const char* how) {
    beforeOpen(path);
    FILE* file = REAL(fopen)(path, how);
    if (file) opened(path, fileno(file));
    return file;
}

EXPORT FILE* fopen64(const char* path, const char* how) {
    beforeOpen(path);
    FILE* file = REAL(fopen64)(path, how);
    if (file) opened(path, fileno(file));
    return file;
}

EXPORT int close(int fd) {
    markFd(fd, 0);
    return REAL(close)(fd);
}

EXPORT int fclose(FILE* file) {
    if (file) markFd(fileno(file), 0);
    return REAL(fclose)(file);
}

static size_t slowPiece(int fd, size_t count) {
    if (!isSlow(fd)) return count;
    waitMs(settingMs("KESTIME_SLOW_READ_MS"));
    return count < SLOW_PIECE ? count : SLOW_PIECE;
}

EXPORT ssize_t read(int fd, void* buf, size_t count) { return REAL(read)(fd, buf, slowPiece(fd, count)); }

EXPORT ssize_t __read_chk(int fd, void* buf, size_t count, size_t room) {
    return REAL(__read_chk)(fd, buf, slowPiece(fd, count), room);
}

/* Piece by piece, each after its wait. */
static size_t slowFread(void* buf, size_t size, size_t count, FILE* file) {
    const size_t total = size * count;
    size_t done = 0;
    while (done < total) {
        const size_t piece = slowPiece(fileno(file), total - done);
        const size_t got = REAL(fread)((char*)buf + done, 1, piece, file);
        done += got;
        if (got < piece) break;
    }
    return done / size;
}

EXPORT size_t fread(void* buf, size_t size, size_t count, FILE* file) {
    if (size == 0 || !file || !isSlow(fileno(file))) return REAL(fread)(buf, size, count, file);
    return slowFread(buf, size, count, file);
}

EXPORT size_t __fread_chk(void* buf, size_t room, size_t size, size_t count, FILE* file) {
    if (size == 0 || !file || !isSlow(fileno(file))) return REAL(__fread_chk)(buf, room, size, count, file);
    return slowFread(buf, size, count, file);
}
