// A thread of its own for work whose newest request is the only one that
// matters (writing a snapshot, reading a changed file): one job at a time, and
// a job handed in while another runs replaces any still waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class LatestJobThread {
public:
    LatestJobThread() = default;
    LatestJobThread(const LatestJobThread&) = delete;
    LatestJobThread& operator=(const LatestJobThread&) = delete;
    // Runs what is still waiting, then ends the thread.
    ~LatestJobThread();

    // Queues the job, dropping one not yet started; the thread starts with the first.
    void submit(std::function<void()> job);
    // Drops the job not yet started, if any.
    void dropWaiting();
    // Waits until nothing is waiting or running.
    void waitIdle();
    // The same for at most `limit`; true when idle.
    bool waitIdleFor(std::chrono::microseconds limit);
    // A job is waiting or running.
    bool busy() const;

private:
    void run();
    bool idle() const { return !job_ && !running_; }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::thread thread_;
    std::function<void()> job_;  // waiting
    bool running_ = false;
    bool stop_ = false;
};
