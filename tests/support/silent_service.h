// A listener on 127.0.0.1 that takes connections and never answers: the online
// service as it looks when it hangs. Closing it resets the connections.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class SilentService {
public:
    SilentService() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        listen(fd_, 16);
        socklen_t len = sizeof(addr);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        host_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    }
    ~SilentService() { close(); }
    SilentService(const SilentService&) = delete;
    SilentService& operator=(const SilentService&) = delete;

    // Takes the next caller's connection, keeping it open and unanswered; false
    // when none came within `timeoutMs`.
    bool awaitCaller(int timeoutMs) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1) return false;
        const int caller = accept(fd_, nullptr, nullptr);
        if (caller < 0) return false;
        callers_.push_back(caller);
        return true;
    }

    void close() {
        for (int caller : callers_) ::close(caller);
        callers_.clear();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    const std::string& host() const { return host_; }

private:
    int fd_;
    std::string host_;
    std::vector<int> callers_;
};

}  // namespace testsupport
