// Asks the kernel about single TCP sockets through the socket-diagnostics
// netlink interface: the socket of one exact address and port pair, or the
// listening sockets at one port. The answer costs the same however many
// sockets the machine holds, where a read of /proc/net/tcp grows with all of
// them. Its netlink socket is opened once and kept, so a question needs no new
// descriptor even when the process has none left.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "procnettcp.h"

struct nlmsghdr;

class SockDiag {
public:
    // The process's socket, opened at the first call.
    static SockDiag& shared();

    SockDiag();
    ~SockDiag();
    SockDiag(const SockDiag&) = delete;
    SockDiag& operator=(const SockDiag&) = delete;

    // The socket whose local end is `local` and whose remote end is `remote`,
    // as a row in `rows` (none when there is no such socket, or when it has no
    // owner any more: TIME_WAIT, closed by its process). False when the
    // kernel could not be asked: the caller reads the tables instead.
    bool connection(const procnet::Endpoint& local, const procnet::Endpoint& remote,
                    std::vector<procnet::TcpEntry>* rows);
    // The listening sockets at `port`, of both families, as rows in `rows`.
    // False when the kernel could not be asked.
    bool listeners(int port, std::vector<procnet::TcpEntry>* rows);

private:
    enum class Reply { kDone, kNoSocket, kFailed };
    // Sends one request (nlmsg_len long; its sequence number is set here)
    // and collects the sockets of its answer.
    Reply ask(nlmsghdr* request, std::vector<procnet::TcpEntry>* rows);
    // True when answered; the first time it was not is logged.
    bool usable(bool answered);

    std::mutex mutex_;  // one question at a time on the socket
    int fd_ = -1;
    bool available_ = false;
    bool told_ = false;  // the fall back to the tables is logged once
    uint32_t seq_ = 0;
    std::vector<char> buffer_;
};
