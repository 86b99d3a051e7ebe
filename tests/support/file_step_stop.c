/* Preloaded into the account probe by the stopped-swap test: counts every call
 * that changes a file under $KESTIME_STEP_FOLDER (rename, unlink, write,
 * fsync and their siblings, by path or by descriptor) and ends the process
 * with SIGKILL just before the call numbered as kestime_step_arm() says
 * (0: never), or holds it there with SIGSTOP when kestime_step_hold() says
 * so (until a SIGCONT); the probe arms it in each child it forks. A program
 * run as it is takes the hold from $KESTIME_STEP_HOLD and the log from
 * $KESTIME_STEP_LOG instead, and from $KESTIME_STEP_FAIL (the probe: from
 * kestime_step_fail()) a call that is not made but fails with the error
 * number in $KESTIME_STEP_ERRNO (EIO when unset), as on a disk that failed or
 * a file system turned read-only. Armed with
 * -N, the process goes on at call N with the disk full instead: from then on no file
 * of the process may grow (writes fail with EFBIG, as with ENOSPC on a full
 * disk; renames, unlinks, empty files and writes within a file of the folder
 * still work, as they take no room; after kestime_step_strict(1) not even
 * the writes within a file do, as on a file system that writes anew). Each counted call is
 * appended to the log named there ("<n> <call> <path>"), written outside the
 * folder and so never counted itself. A stop ends the process, never the
 * machine, so syncs are counted but not made: a sweep of many stop points
 * takes seconds, not the disk's time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static char folder[PATH_MAX];
static char realFolder[PATH_MAX];
static char logPath[PATH_MAX];
static long stopAt;
static long holdAt;
static long failAt;
static int failErrno = EIO;
static long steps;
static int ready;
static int full;
static int strict;

static void init(void) {
    if (__atomic_load_n(&ready, __ATOMIC_ACQUIRE)) return;
    const char* given = getenv("KESTIME_STEP_FOLDER");
    if (given && *given) {
        snprintf(folder, sizeof folder, "%s/", given);
        char resolved[PATH_MAX];
        if (realpath(given, resolved)) snprintf(realFolder, sizeof realFolder, "%.4000s/", resolved);
    }
    const char* hold = getenv("KESTIME_STEP_HOLD");
    if (hold && *hold) holdAt = atol(hold);
    const char* log = getenv("KESTIME_STEP_LOG");
    if (log && *log) snprintf(logPath, sizeof logPath, "%s", log);
    const char* fail = getenv("KESTIME_STEP_FAIL");
    if (fail && *fail) failAt = atol(fail);
    const char* error = getenv("KESTIME_STEP_ERRNO");
    if (error && *error) failErrno = atoi(error);
    __atomic_store_n(&ready, 1, __ATOMIC_RELEASE);
}

/* Counting starts again from 0; `log` may be null; `stop` below 0: a full
 * disk from that call on. Called by a single thread
 * before the operation starts. */
EXPORT void kestime_step_arm(long stop, const char* log) {
    init();
    steps = 0;
    stopAt = stop;
    holdAt = 0;
    failAt = 0;
    full = 0;
    strict = 0;
    snprintf(logPath, sizeof logPath, "%s", log ? log : "");
}

/* After kestime_step_arm(): the process stops before call `at` and goes on
 * when continued. */
EXPORT void kestime_step_hold(long at) { holdAt = at; }

/* After kestime_step_arm(): call `at` is not made but fails with `error`. */
EXPORT void kestime_step_fail(long at, int error) {
    failAt = at;
    failErrno = error;
}

/* After kestime_step_arm() with a full disk: no write within a file either. */
EXPORT void kestime_step_strict(int on) { strict = on; }

static int inFolder(const char* path) {
    if (!path || !folder[0]) return 0;
    return strncmp(path, folder, strlen(folder)) == 0 ||
           (realFolder[0] && strncmp(path, realFolder, strlen(realFolder)) == 0);
}

static int fdInFolder(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, size - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return inFolder(path);
}

static ssize_t (*realWrite)(int, const void*, size_t);

/* Counts the call; 1 when it is the one to fail (errno is then set). */
static int step(const char* call, const char* path) {
    long n = __atomic_add_fetch(&steps, 1, __ATOMIC_SEQ_CST);
    const int fails = failAt > 0 && n == failAt;
    const char* log = logPath;
    if (*log) {
        if (!realWrite) realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[PATH_MAX + 64];
            int len = snprintf(line, sizeof line, "%ld %s %s%s\n", n, call, path, fails ? " failed" : "");
            if (len > 0) realWrite(fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
            close(fd);
        }
    }
    if (stopAt > 0 && n == stopAt) raise(SIGKILL);
    if (holdAt > 0 && n == holdAt) raise(SIGSTOP);
    if (stopAt < 0 && n == -stopAt) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = {0, 0};
        getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        __atomic_store_n(&full, 1, __ATOMIC_RELEASE);
    }
    if (fails) errno = failErrno;
    return fails;
}

static int pathStep(const char* call, const char* a, const char* b) {
    init();
    if (inFolder(a)) return step(call, a);
    if (inFolder(b)) return step(call, b);
    return 0;
}

static int fdStep(const char* call, int fd) {
    init();
    char path[PATH_MAX];
    return folder[0] && fdInFolder(fd, path, sizeof path) ? step(call, path) : 0;
}

/* On the full disk, a write within a file of the folder takes no room: the
 * limit is lifted for it alone. */
static int lift(int fd, off_t at, size_t size, struct rlimit* saved) {
    struct stat st;
    char path[PATH_MAX];
    if (!__atomic_load_n(&full, __ATOMIC_ACQUIRE) || strict || at < 0 || !fdInFolder(fd, path, sizeof path) ||
        fstat(fd, &st) != 0 || at + (off_t)size > st.st_size || getrlimit(RLIMIT_FSIZE, saved) != 0)
        return 0;
    struct rlimit open = *saved;
    open.rlim_cur = open.rlim_max;
    return setrlimit(RLIMIT_FSIZE, &open) == 0;
}

#define REAL(name, ret, args) \
    static ret(*real) args;   \
    if (!real) real = (ret(*) args)dlsym(RTLD_NEXT, name)

EXPORT int rename(const char* from, const char* to) {
    REAL("rename", int, (const char*, const char*));
    if (pathStep("rename", from, to)) return -1;
    return real(from, to);
}

EXPORT int renameat(int a, const char* from, int b, const char* to) {
    REAL("renameat", int, (int, const char*, int, const char*));
    if (pathStep("rename", from, to)) return -1;
    return real(a, from, b, to);
}

EXPORT int renameat2(int a, const char* from, int b, const char* to, unsigned flags) {
    REAL("renameat2", int, (int, const char*, int, const char*, unsigned));
    if (pathStep("rename", from, to)) return -1;
    return real(a, from, b, to, flags);
}

EXPORT int unlink(const char* path) {
    REAL("unlink", int, (const char*));
    if (pathStep("unlink", path, NULL)) return -1;
    return real(path);
}

EXPORT int unlinkat(int dir, const char* path, int flags) {
    REAL("unlinkat", int, (int, const char*, int));
    if (pathStep("unlink", path, NULL)) return -1;
    return real(dir, path, flags);
}

EXPORT ssize_t write(int fd, const void* data, size_t size) {
    REAL("write", ssize_t, (int, const void*, size_t));
    if (fdStep("write", fd)) return -1;
    struct rlimit saved;
    const int lifted =
        __atomic_load_n(&full, __ATOMIC_ACQUIRE) && lift(fd, lseek(fd, 0, SEEK_CUR), size, &saved);
    const ssize_t n = real(fd, data, size);
    if (lifted) setrlimit(RLIMIT_FSIZE, &saved);
    return n;
}

EXPORT ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
    REAL("pwrite64", ssize_t, (int, const void*, size_t, off_t));
    if (fdStep("write", fd)) return -1;
    struct rlimit saved;
    const int lifted = lift(fd, at, size, &saved);
    const ssize_t n = real(fd, data, size, at);
    if (lifted) setrlimit(RLIMIT_FSIZE, &saved);
    return n;
}

EXPORT ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    return pwrite64(fd, data, size, at);
}

EXPORT ssize_t writev(int fd, const struct iovec* parts, int count) {
    REAL("writev", ssize_t, (int, const struct iovec*, int));
    if (fdStep("write", fd)) return -1;
    return real(fd, parts, count);
}

EXPORT int fsync(int fd) { return fdStep("fsync", fd) ? -1 : 0; }

EXPORT int fdatasync(int fd) { return fdStep("fsync", fd) ? -1 : 0; }
