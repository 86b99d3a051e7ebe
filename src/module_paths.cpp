/*
 * Hands out the install locations compiled in through macros, each with a default when the build
 * defines none. The test build (KESTIME_BACKGROUND_FROM_ENV) is the only place the environment is
 * read, and there it can only switch the compiled background program on and shorten its period. It
 * never picks a path.
 */
#include "module_paths.h"

#include <cstdlib>
#include <cstring>

#ifndef KESTIME_ENGINE_LIBRARY
#define KESTIME_ENGINE_LIBRARY "/usr/lib/kestime/liborrery.so"
#endif
#ifndef KESTIME_RES_ROOT
#define KESTIME_RES_ROOT "/usr/share/fcitx-kestime/res"
#endif
#ifndef KESTIME_REPAIR_PROGRAM
#define KESTIME_REPAIR_PROGRAM "/usr/libexec/kestime/kestime-userfiles-repair"
#endif
#ifndef KESTIME_NIMBO_PROGRAM
#define KESTIME_NIMBO_PROGRAM "/usr/bin/kestime-nimbo"
#endif

namespace {

// One hour, 3600 seconds. It is the normal period and also the largest period the test build
// accepts from the environment.
const long kBackgroundPeriodSeconds = 60 * 60;

#ifdef KESTIME_BACKGROUND_FROM_ENV
// Only the test build's module reads these: a session test switches the build's
// own background program on, and may run it more often than hourly.
bool backgroundSwitchedOn() {
    const char* on = getenv("KESTIME_TEST_BACKGROUND");
    // Only the exact text "1" switches the program on; "true" or "01" leave it off.
    return on && strcmp(on, "1") == 0;
}

long periodFromEnvironment(long fallback) {
    const char* text = getenv("KESTIME_TEST_BACKGROUND_PERIOD");
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long seconds = strtol(text, &end, 10);
    // The whole text must be a number from 1 to 3600. For example, "30" gives 30, while "30s" (end
    // is not at the terminator), "0" and "7200" each give the hourly fallback.
    return (*end == '\0' && seconds > 0 && seconds <= kBackgroundPeriodSeconds) ? seconds : fallback;
}
#endif

}  // namespace

namespace modpaths {
const char* engineLibrary() { return KESTIME_ENGINE_LIBRARY; }
const char* resourceRoot() { return KESTIME_RES_ROOT; }
const char* repairProgram() { return KESTIME_REPAIR_PROGRAM; }

const char* backgroundProgram() {
#ifdef KESTIME_BACKGROUND_FROM_ENV
    // A test build returns the empty string unless switched on; the header documents empty as
    // running no program.
    if (!backgroundSwitchedOn()) return "";
#endif
    return KESTIME_NIMBO_PROGRAM;
}

long backgroundPeriodSeconds() {
#ifdef KESTIME_BACKGROUND_FROM_ENV
    return periodFromEnvironment(kBackgroundPeriodSeconds);
#else
    return kBackgroundPeriodSeconds;
#endif
}
}  // namespace modpaths
