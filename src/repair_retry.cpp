/*
 * Runs tries on a thread of its own between RetryDelay's growing waits, until a try returns true
 * or stop() is called. start() makes the thread only while open and none is there; stop() sets
 * stopping_, notifies the wait and writes the eventfd, so a wait or a try under way ends at once.
 */
#include "repair_retry.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "dongle_log.h"
#include "retry_delay.h"

RepairRetry& RepairRetry::instance() {
    static RepairRetry* retry = new RepairRetry;
    return *retry;
}

RepairRetry::RepairRetry() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void RepairRetry::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
}

void RepairRetry::start(Try attempt) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || thread_.joinable()) return;
    stopping_ = false;
    eventfd_t drained;
    eventfd_read(wakeFd_, &drained);  // a stop before this start is over
    thread_ = std::thread(&RepairRetry::run, this, std::move(attempt));
}

void RepairRetry::stop() {
    std::thread running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        stopping_ = true;
        changed_.notify_all();
        eventfd_write(wakeFd_, 1);
        // Joined outside the lock: run() takes the mutex again after each try, so a join under it
        // could never return.
        running.swap(thread_);
    }
    if (running.joinable()) running.join();
}

void RepairRetry::run(Try attempt) {
    RetryDelay delay;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const std::chrono::milliseconds wait = delay.next();
        DONGLELOG_INFO("RepairRetry | the user files' repair is tried again in %lld ms",
                       static_cast<long long>(wait.count()));
        if (changed_.wait_for(lock, wait, [this] { return stopping_; })) return;
        // Let go during the try, so stop() can take the lock and write the eventfd the try
        // watches.
        lock.unlock();
        const bool done = attempt(wakeFd_);
        lock.lock();
        if (done || stopping_) return;
    }
}
