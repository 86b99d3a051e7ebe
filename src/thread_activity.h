// What the kernel tells of one thread's activity, read from other threads:
// whether it runs or waits for a CPU at this moment, and how long it has run
// and waited for a CPU in all. ProgressJudge tells from such looks whether the
// thread goes on.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>

// One look at a thread, as the kernel keeps it.
struct ThreadLook {
    std::chrono::steady_clock::time_point at;
    // Running, or ready to run and waiting for a CPU, at that moment (state "R").
    bool runnable = false;
    // Its CPU time so far.
    std::chrono::nanoseconds ran{0};
    // Its time ready to run but waiting for a CPU so far. The kernel counts a
    // wait only once the thread gets the CPU again, which a starved thread does
    // seconds apart: `runnable` tells of the wait under way. Zero where the
    // kernel keeps no such record.
    std::chrono::nanoseconds waited{0};
};

class ThreadActivity {
public:
    ThreadActivity() = default;
    ~ThreadActivity() { forget(); }
    ThreadActivity(const ThreadActivity&) = delete;
    ThreadActivity& operator=(const ThreadActivity&) = delete;

    // Watches the calling thread from now on. False when nothing of it can be
    // read (then a look tells only its moment).
    bool watchCallingThread();
    // Watches the main thread of process `pid` (a child this process waits
    // for) from now on, as watchCallingThread.
    bool watchProcess(pid_t pid);
    // Watches nothing any more.
    void forget();

    // The thread now: its state from "/proc/<pid>/task/<tid>/stat", its times
    // from ".../schedstat" (its CPU time alone where there is none).
    ThreadLook look() const;

private:
    bool runnable() const;
    void readTimes(ThreadLook& look) const;

    int schedstatFd_ = -1;
    int statFd_ = -1;
    bool cpuKnown_ = false;
    clockid_t cpuClock_{};
};
