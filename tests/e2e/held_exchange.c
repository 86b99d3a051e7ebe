/* Holds a save of "userdict.bin" at its exchange, preloaded into fcitx by the
 * user files test, so that another program's dictionary can be put in place
 * at that moment and fcitx stopped at a chosen point after, with no race to
 * win. The first exchange onto "userdict.bin" makes "waiting" in the folder
 * KESTIME_HELD_EXCHANGE_DIR names and waits for "go" there. Then, by
 * KESTIME_HELD_EXCHANGE: "kill-before" makes "stopped" and waits to be
 * killed before exchanging; "kill" does so once it has exchanged;
 * "kill-put-back" once the next exchange (the put-back) is made too; "fail"
 * fails every later exchange with EIO (a put-back that fails). With "refuse"
 * nothing is held: every exchange and every rename that must not replace
 * fails with EINVAL, as on a file system that knows neither. Each wait ends
 * after a minute, lest a test that fails hang fcitx. Apart from these modes,
 * with KESTIME_SIGNAL_BEFORE_SETTINGS set to a signal's number, a rename onto
 * "inputmethod.ini" while "signal" is in the folder sends the process that
 * signal first (and removes "signal"), as a session stopped by the system
 * does while fcitx writes its settings. Every other call goes straight to the
 * kernel. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static int exchanges; /* exchanges onto "userdict.bin" so far */

static int named(const char* path, const char* name) {
    if (!path) return 0;
    const char* base = strrchr(path, '/');
    return strcmp(base ? base + 1 : path, name) == 0;
}

static void marker(const char* name, char* path, size_t size) {
    const char* dir = getenv("KESTIME_HELD_EXCHANGE_DIR");
    snprintf(path, size, "%s/%s", dir ? dir : ".", name);
}

static void make(const char* name) {
    char path[4096];
    marker(name, path, sizeof(path));
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

static void waitFor(const char* name) {
    char path[4096];
    marker(name, path, sizeof(path));
    for (int i = 0; i < 6000 && access(path, F_OK) != 0; ++i) {
        struct timespec step = {0, 10000000L};
        nanosleep(&step, NULL);
    }
}

static void stopHere(void) {
    make("stopped");
    waitFor("never");
}

static int exchange(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    return (int)syscall(SYS_renameat2, fromDir, from, toDir, to, flags);
}

/* Once for each "signal" the test makes. */
static void signalBeforeSettings(const char* to) {
    const char* signo = getenv("KESTIME_SIGNAL_BEFORE_SETTINGS");
    if (!signo || !named(to, "inputmethod.ini")) return;
    char path[4096];
    marker("signal", path, sizeof(path));
    if (unlink(path) == 0) kill(getpid(), atoi(signo));
}

EXPORT int rename(const char* from, const char* to) {
    signalBeforeSettings(to);
    return (int)syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
}

EXPORT int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    const char* mode = getenv("KESTIME_HELD_EXCHANGE");
    if (mode && flags != 0 && strcmp(mode, "refuse") == 0) {
        errno = EINVAL;
        return -1;
    }
    if (!mode || !(flags & RENAME_EXCHANGE) || !named(to, "userdict.bin"))
        return exchange(fromDir, from, toDir, to, flags);
    if (++exchanges == 1) {
        make("waiting");
        waitFor("go");
        if (strcmp(mode, "kill-before") == 0) stopHere();
    } else if (strcmp(mode, "fail") == 0) {
        errno = EIO;
        return -1;
    }
    const int rc = exchange(fromDir, from, toDir, to, flags);
    if (rc == 0 && ((exchanges == 1 && strcmp(mode, "kill") == 0) ||
                    (exchanges == 2 && strcmp(mode, "kill-put-back") == 0)))
        stopHere();
    return rc;
}
