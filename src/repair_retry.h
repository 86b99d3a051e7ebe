// The repair of the user files tried again after it failed, on a thread of
// its own (never fcitx's main thread), after RetryDelay's waits: a second at
// first, doubling up to five minutes, until a try succeeds. A disk freed soon
// is seen soon. Stopped at fcitx's end, which wakes a wait or a try at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class RepairRetry {
public:
    // One try; `wakeFd` turns readable when the tries are stopped, and the try
    // then ends at once. True when no further try is wanted.
    typedef std::function<bool(int wakeFd)> Try;

    static RepairRetry& instance();

    // At create: tries may start again.
    void open();
    // The tries begin (the first after the first wait), unless they run or
    // the module ends.
    void start(Try attempt);
    // Wakes a wait or a try, joins the thread, and lets no try start until
    // the next open(). Returns at once when none runs.
    void stop();

    RepairRetry(const RepairRetry&) = delete;
    RepairRetry& operator=(const RepairRetry&) = delete;

private:
    RepairRetry();
    ~RepairRetry() = default;  // never run: a static of the process
    void run(Try attempt);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool closed_ = false;
    int wakeFd_ = -1;  // an eventfd, written by stop()
    std::thread thread_;
};
