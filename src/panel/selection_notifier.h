// Tells the outside candidate panel ("Qimpanel") whether this input method is
// selected. A panel that is not connected is retried up to five times one
// second apart; that waiting happens on this object's own thread, never on
// fcitx's main thread or under a caller's lock. A newer notice replaces one
// still being retried.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "imeparamsbody.h"

class SelectionNotifier {
public:
    // Sends one message; 0 queued, 1 the panel is not connected, else a failure.
    typedef std::function<int(ImeParamsBody&)> Sender;

    static const int kRounds = 5;

    explicit SelectionNotifier(Sender sender, int retryMilli = 1000);
    ~SelectionNotifier();
    SelectionNotifier(const SelectionNotifier&) = delete;
    SelectionNotifier& operator=(const SelectionNotifier&) = delete;

    // Queues the notice; returns at once. The thread starts on first use.
    void notify(bool select);
    // Stops and joins the thread; a pending notice is dropped. notify() restarts it.
    void stop();

    // The notice as the panel expects it.
    static ImeParamsBody makeNotice(bool select);

private:
    void run();
    // Waits for the retry period; false when stopped or replaced meanwhile.
    bool waitRetry(std::unique_lock<std::mutex>& lock);

    Sender sender_;
    int retryMilli_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    bool pending_ = false;
    bool select_ = false;
    bool stop_ = false;
};
