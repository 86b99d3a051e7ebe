/*
 * Sends the latest selection notice through sender_ on one worker thread that notify starts on
 * demand. notify records the value under mutex_ and wakes run, which sends "true" up to kRounds
 * times while the sender answers 1, waiting retryMilli_ between tries, and sends "false" once. The
 * lock is released around each send, and a newer notice or stop cuts a wait short.
 */
#include "selection_notifier.h"

#include <chrono>

#include "dongle_log.h"

SelectionNotifier::SelectionNotifier(Sender sender, int retryMilli)
    : sender_(std::move(sender)), retryMilli_(retryMilli) {}

// Joining here keeps the thread, which uses this, from outliving the object; destroying a joinable
// std::thread calls std::terminate.
SelectionNotifier::~SelectionNotifier() { stop(); }

ImeParamsBody SelectionNotifier::makeNotice(bool select) {
    ImeGrpcParam params;
    params["select"] = select ? "true" : "false";
    return ImeParamsBody("Qimpanel", "imeSelect", params, "", false, 0, "", false);
}

void SelectionNotifier::notify(bool select) {
    std::lock_guard<std::mutex> lock(mutex_);
    select_ = select;
    pending_ = true;
    if (!thread_.joinable()) {
        stop_ = false;
        thread_ = std::thread(&SelectionNotifier::run, this);
    }
    cv_.notify_all();
}

void SelectionNotifier::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        pending_ = false;
        cv_.notify_all();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool SelectionNotifier::waitRetry(std::unique_lock<std::mutex>& lock) {
    cv_.wait_for(lock, std::chrono::milliseconds(retryMilli_), [this] { return stop_ || pending_; });
    return !stop_ && !pending_;
}

void SelectionNotifier::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) return;
        const bool select = select_;
        pending_ = false;
        // "false" is sent once; "true" until the panel takes it, at most five times.
        const int rounds = select ? kRounds : 1;
        for (int round = 0; round < rounds; ++round) {
            ImeParamsBody notice = makeNotice(select);
            lock.unlock();
            // Starts at -1 so a sender that throws counts as a failure and ends the retries.
            int rc = -1;
            try {
                rc = sender_(notice);
            } catch (...) {
                DONGLELOG_ERROR("SelectionNotifier::run | send threw");
            }
            lock.lock();
            if (rc != 1) break;
            // With the panel never connected that is five sends and four waits; waitRetry gives
            // false on stop or a newer notice, which the outer loop then handles.
            if (round + 1 < rounds && !waitRetry(lock)) break;
        }
    }
}
