/* Preloaded into prefcenter by the account swap session tests: a rename whose
 * source path contains $KESTIME_STOP_AT_RENAME, or whose target path contains
 * $KESTIME_STOP_AT_RENAME_TO, stops the process (SIGSTOP) just before it
 * happens, so the test can end the program at that moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const char* when = getenv("KESTIME_STOP_AT_RENAME");
    const char* onto = getenv("KESTIME_STOP_AT_RENAME_TO");
    if ((when && *when && strstr(from, when)) || (onto && *onto && strstr(to, onto))) raise(SIGSTOP);
    return real(from, to);
}
