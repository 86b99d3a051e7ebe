/*
 * Writes the port through the Writer on the caller's thread; when a write fails, the port is
 * marked pending and a thread started on the first failure tries again at the times RetryDelay
 * gives. writeMutex_ serializes each write together with the choice of its port. mutex_ guards the
 * shared state and is released around every write. settle is the one place an outcome is recorded:
 * a success clears pending and resets the delay, and a failure sets the next due time and wakes
 * the loop.
 */
#include "portpublisher.h"

#include <system_error>

#include "dongle_log.h"

PortPublisher::PortPublisher(Writer write) : write_(std::move(write)) {}

PortPublisher::~PortPublisher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ is set under mutex_ before the notify, so a run loop cannot miss it between its
        // check and its wait.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool PortPublisher::publish(int port) {
    // Taking writeMutex_ before setting wanted_ lets a retry already under way finish first, so
    // this newer port is written after it.
    std::lock_guard<std::mutex> writing(writeMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = port;
    }
    return write(port, false);
}

bool PortPublisher::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

bool PortPublisher::settle(bool landed, std::chrono::milliseconds* wait) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (landed) {
        pending_ = false;
        delay_.reset();
        return false;
    }
    *wait = delay_.next();
    due_ = std::chrono::steady_clock::now() + *wait;
    pending_ = true;
    if (!thread_.joinable() && !stop_) {
        try {
            thread_ = std::thread(&PortPublisher::run, this);
        } catch (const std::system_error& ex) {
            // The next publish starts it; until then the port waits.
            DONGLELOG_ERROR("PortPublisher::settle | no thread to try again, ex:%s", ex.what());
        }
    }
    wake_.notify_all();
    return true;
}

void PortPublisher::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (!pending_) {
            wake_.wait(lock);
        } else if (std::chrono::steady_clock::now() < due_) {
            wake_.wait_until(lock, due_);
        } else {
            // mutex_ is dropped for the length of the write, so publish and pending are not
            // blocked behind the disk.
            lock.unlock();
            tryAgain();
            lock.lock();
        }
    }
}

void PortPublisher::tryAgain() {
    std::lock_guard<std::mutex> writing(writeMutex_);
    int port = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Published by someone else meanwhile, or ending.
        if (!pending_ || stop_) return;
        port = wanted_;
    }
    write(port, true);
}

bool PortPublisher::write(int port, bool again) {
    const bool landed = write_(port);
    std::chrono::milliseconds wait{0};
    if (settle(landed, &wait)) {
        DONGLELOG_ERROR("PortPublisher::write | port %d %snot published, tried again in %lld ms", port,
                        again ? "still " : "", static_cast<long long>(wait.count()));
    } else if (again) {
        DONGLELOG_INFO("PortPublisher::write | port %d published", port);
    }
    return landed;
}
