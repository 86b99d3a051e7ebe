// What the kernel tells of one thread's activity, read from other threads:
// whether it runs or waits for a CPU at this moment, and how long it has run
// and waited for a CPU in all. A thread that neither runs nor waits to run is
// blocked (a read that does not return, a lock); one that is only starved of
// the CPU on a busy machine (ready, but not given a processor) is not.
#pragma once

#include <time.h>

#include <chrono>

class ThreadActivity {
public:
    ThreadActivity() = default;
    ~ThreadActivity() { forget(); }
    ThreadActivity(const ThreadActivity&) = delete;
    ThreadActivity& operator=(const ThreadActivity&) = delete;

    // Watches the calling thread from now on. False when nothing of it can be
    // read (then busyTime and runnable tell nothing).
    bool watchCallingThread();
    // Watches nothing any more.
    void forget();

    // The time the thread ran plus the time it waited, ready, for a CPU
    // ("/proc/self/task/<tid>/schedstat"); its CPU time alone where the kernel
    // keeps no such record. The wait counts only once the thread gets the CPU
    // again, which a starved thread does seconds apart: runnable tells of the
    // wait under way.
    std::chrono::nanoseconds busyTime() const;
    // Running, or ready to run and waiting for a CPU, now (state "R").
    bool runnable() const;

private:
    int schedstatFd_ = -1;
    int statFd_ = -1;
    bool cpuKnown_ = false;
    clockid_t cpuClock_{};
};
