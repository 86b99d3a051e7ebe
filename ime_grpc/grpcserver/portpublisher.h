// Publishes the server's port for the panels. A port that could not be written
// (the config folder full, or not there yet) is written again on a thread of
// the publisher's own, after RetryDelay's waits, until it lands: the panels
// then find the module once there is room, with no key typed and without
// fcitx's main thread ever waiting for the disk. A newer port published
// meanwhile is the one written; an older one never lands after it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "retry_delay.h"

class PortPublisher {
public:
    // Writes a port where the panels read it; true when it landed.
    typedef std::function<bool(int port)> Writer;

    explicit PortPublisher(Writer write);
    // Stops trying and joins the thread.
    ~PortPublisher();
    PortPublisher(const PortPublisher&) = delete;
    PortPublisher& operator=(const PortPublisher&) = delete;

    // Writes the port on the calling thread; when that fails it is tried again
    // later on the publisher's thread. True when it landed now.
    bool publish(int port);
    // A port that did not land yet is waiting to be tried again.
    bool pending() const;

private:
    void run();
    void tryAgain();
    // One write, with writeMutex_ held; `again`: a later try of a failed one.
    bool write(int port, bool again);
    // Records a write's outcome; true when the port is left for a later try.
    bool settle(bool landed, std::chrono::milliseconds* wait);

    Writer write_;
    // Held across each write with the choice of its port, so the newest lands last.
    std::mutex writeMutex_;
    // Guards what follows; never held across a write.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    int wanted_ = 0;
    bool pending_ = false;
    bool stop_ = false;
    std::chrono::steady_clock::time_point due_;
    RetryDelay delay_;
    // Started at the first failure: a start that publishes at once has none.
    std::thread thread_;
};
