/*
 * Runs jobs one at a time on a worker thread that the first submit starts. job_ holds at most one
 * waiting job, so a newer submit replaces it. Idle means both that nothing is waiting in job_ and
 * that running_ is false.
 */
#include "latest_job_thread.h"

LatestJobThread::~LatestJobThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LatestJobThread::submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        if (!thread_.joinable()) thread_ = std::thread(&LatestJobThread::run, this);
    }
    wake_.notify_all();
}

void LatestJobThread::dropWaiting() {
    // Declared before the lock, so the dropped job's captures are destroyed after the mutex is
    // released.
    std::function<void()> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(job_);
    if (idle()) idle_.notify_all();
}

void LatestJobThread::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return idle(); });
}

bool LatestJobThread::waitIdleFor(std::chrono::microseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return idle(); });
}

bool LatestJobThread::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !idle();
}

void LatestJobThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return job_ || stop_; });
        // What is waiting runs before the end: a write holds the user's words.
        if (!job_) return;
        std::function<void()> job;
        job.swap(job_);
        running_ = true;
        lock.unlock();
        job();
        // Cleared before relocking, so the job's captures are freed outside the lock.
        job = nullptr;
        lock.lock();
        running_ = false;
        if (idle()) idle_.notify_all();
    }
}
