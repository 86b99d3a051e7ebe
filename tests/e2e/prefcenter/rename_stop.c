/* Preloaded into prefcenter by the account swap session test: a rename whose
 * source path contains $KESTIME_STOP_AT_RENAME stops the process (SIGSTOP)
 * just before it happens, so the test can end the program at that moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const char* when = getenv("KESTIME_STOP_AT_RENAME");
    if (when && *when && strstr(from, when)) raise(SIGSTOP);
    return real(from, to);
}
