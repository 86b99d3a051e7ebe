/*
 * Takes the stamps of two files side by side: look() hands the second path to a worker thread
 * started on first use, stamps the first file itself, then waits for the worker's result. path_,
 * asked_ and stamp_ pass between the two under mutex_, with changed_ signalling each way; call_
 * keeps one pair in flight.
 */
#include "paired_look.h"

#include <system_error>

PairedLook::~PairedLook() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ is set under the lock so run's wait cannot miss it; the join waits out a look in
        // progress.
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool PairedLook::started() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread(&PairedLook::run, this);
    } catch (const std::system_error&) {
        return false;  // tried again at the next pair
    }
    return true;
}

void PairedLook::look(const std::string& first, const std::string& second, KestimeCfg::FileStamp* firstStamp,
                      KestimeCfg::FileStamp* secondStamp) {
    std::lock_guard<std::mutex> call(call_);
    if (!started()) {
        *firstStamp = KestimeCfg::stampOf(first);
        *secondStamp = KestimeCfg::stampOf(second);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = second;
        asked_ = true;
    }
    changed_.notify_all();
    *firstStamp = KestimeCfg::stampOf(first);
    std::unique_lock<std::mutex> lock(mutex_);
    // run clears asked_ only after storing stamp_, so stamp_ here belongs to the second file.
    changed_.wait(lock, [this] { return !asked_; });
    *secondStamp = stamp_;
}

void PairedLook::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return asked_ || stop_; });
        if (stop_) return;
        const std::string path = path_;
        lock.unlock();
        const KestimeCfg::FileStamp stamp = KestimeCfg::stampOf(path);
        lock.lock();
        stamp_ = stamp;
        asked_ = false;
        changed_.notify_all();
    }
}
