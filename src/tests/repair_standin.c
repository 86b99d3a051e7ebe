/* Stands in for the repair program in the start-up's tests, as
 * $KESTIME_TEST_REPAIR says: "busy:<ms>" computes that long (a repair copying
 * large files), "talks:<n>" writes a line of its log every second, n times,
 * "blocked" waits for good (on another program's repair). Then it reports
 * that nothing was left; "fails" reports at once that the repair failed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double cpuSeconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(void) {
    const char* what = getenv("KESTIME_TEST_REPAIR");
    if (!what) what = "";
    if (strncmp(what, "busy:", 5) == 0) {
        const double until = cpuSeconds() + atoi(what + 5) / 1000.0;
        volatile unsigned long spin = 0;
        while (cpuSeconds() < until) ++spin;
    } else if (strncmp(what, "talks:", 6) == 0) {
        for (int i = atoi(what + 6); i > 0; --i) {
            fprintf(stderr, "I still at it\n");
            fflush(stderr);
            sleep(1);
        }
    } else if (strcmp(what, "blocked") == 0) {
        for (;;) pause();
    } else if (strcmp(what, "fails") == 0) {
        printf("outcome failed\nend\n");
        return 0;
    }
    printf("outcome nothing\nend\n");
    return 0;
}
