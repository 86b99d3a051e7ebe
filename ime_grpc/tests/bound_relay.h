// Carries one TCP connection on from a chosen source address and port, as a
// hostile local program does to pass itself off for another socket: the test
// client connects to the relay on loopback, and the relay connects to the
// target from `source` (for instance the machine's network address at the
// server's own port).
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace ipctest {

class BoundRelay {
public:
    BoundRelay(const std::string& sourceAddress, int sourcePort, int targetPort);
    ~BoundRelay();
    BoundRelay(const BoundRelay&) = delete;
    BoundRelay& operator=(const BoundRelay&) = delete;

    // The loopback port to connect to; -1 when the relay could not listen.
    int port() const { return port_; }

private:
    void run();
    int connectOut() const;

    std::string sourceAddress_;
    int sourcePort_;
    int targetPort_;
    int listener_ = -1;
    int port_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The first IPv4 address of an interface that is up and not loopback; empty when there is none.
std::string networkAddress();

}  // namespace ipctest
