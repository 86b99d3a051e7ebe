// The listening socket of the panel IPC, accepted by us rather than by gRPC:
// every connection is checked as soon as it is accepted (the kernel is asked
// about its client's socket; where it cannot be, one read of the socket
// tables serves each burst), and only a connection of our own user is handed
// on; any other is closed at once. So another user cannot hold the module's
// descriptors. A listener that fails is opened again, on a new port when its
// own is taken; the accept loop waits out a lack of descriptors instead of
// giving up.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sockettable.h"

class PeerListener {
public:
    // Takes a checked connection (its descriptor is the callee's).
    typedef std::function<void(int fd)> Handler;
    // The listener moved to another port.
    typedef std::function<void(int port)> PortChanged;

    PeerListener(Handler handler, PortChanged portChanged);
    ~PeerListener();
    PeerListener(const PeerListener&) = delete;
    PeerListener& operator=(const PeerListener&) = delete;

    // Listens on 127.0.0.1:port and starts accepting. 0, or -1 when the port
    // cannot be bound.
    int start(int port);
    void stop();
    int port() const { return port_.load(); }
    // The listening socket (tests break it to see it opened again).
    int listeningFd() const { return listenFd_.load(); }

    // Connections accepted in one go before they are judged; a longer queue
    // is drained in several.
    static constexpr int kBurst = 256;
    // A failed accept for want of descriptors or memory is tried again after
    // this, doubling up to kMaxBackoff.
    static constexpr std::chrono::milliseconds kFirstBackoff{20};
    static constexpr std::chrono::milliseconds kMaxBackoff{1000};
    // The least time between two socket-table reads: at most this long a
    // connection waits in a flood, and the reads stay few however many come.
    static constexpr std::chrono::milliseconds kReadGap{5};

private:
    static int listenOn(int port);
    void run();
    enum class Accepted { kDrained, kStarved, kFailed };
    // Accepts and judges what is waiting: all of it, or up to a lack of
    // descriptors with none taken (kStarved) or a failure of the listening socket.
    Accepted acceptBurst();
    void judge(const std::vector<int>& fds);
    // Opens the listener again, on its port or a new one; false while stopping.
    bool reopen();
    void waitFor(std::chrono::milliseconds delay);

    Handler handler_;
    PortChanged portChanged_;
    std::atomic<int> listenFd_{-1};
    std::atomic<int> port_{0};
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::chrono::milliseconds backoff_{0};
    std::chrono::steady_clock::time_point lastRead_{};
    std::thread thread_;
};
