/*
 * Relays one TCP connection so that the server sees it arrive from a chosen source address and
 * port. The constructor listens on a kernel-chosen loopback port and starts a thread. run accepts
 * exactly one client, opens the outgoing side through connectOut, and copies bytes both ways until
 * either side closes or the destructor sets stop_. networkAddress supplies a non-loopback source
 * address for such a relay.
 */
#include "bound_relay.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace ipctest {

namespace {

sockaddr_in ipv4(const char* address, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &addr.sin_addr);
    return addr;
}

// Moves what one side has to the other; false once a side has closed.
bool pump(int from, int to) {
    char buffer[16384];
    const ssize_t n = read(from, buffer, sizeof(buffer));
    // A return of 0 means the peer closed and a negative value means a read error; either one ends
    // the relay.
    if (n <= 0) return false;
    // write may accept fewer bytes than it was given, so the loop repeats until all n bytes have
    // gone out.
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
        if (w <= 0) return false;
        done += w;
    }
    return true;
}

}  // namespace

BoundRelay::BoundRelay(const std::string& sourceAddress, int sourcePort, int targetPort)
    : sourceAddress_(sourceAddress), sourcePort_(sourcePort), targetPort_(targetPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose a port, and getsockname then reads that port back into addr.
    sockaddr_in addr = ipv4("127.0.0.1", 0);
    socklen_t len = sizeof(addr);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("relay: listen");
        // The relay is left with port_ at -1 and no thread, and the destructor handles both.
        return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

BoundRelay::~BoundRelay() {
    stop_ = true;
    // shutdown wakes a run still blocked in accept, which then fails and returns, so the join
    // cannot hang.
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
}

int BoundRelay::connectOut() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in source = ipv4(sourceAddress_.c_str(), sourcePort_);
    sockaddr_in target = ipv4("127.0.0.1", targetPort_);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0) {
        std::perror("relay: bind");
        close(fd);
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
        std::perror("relay: connect");
        close(fd);
        return -1;
    }
    return fd;
}

void BoundRelay::run() {
    // Only one connection is ever accepted, and later clients of the relay get no service.
    const int inner = accept(listener_, nullptr, nullptr);
    if (inner < 0) return;
    const int outer = connectOut();
    pollfd fds[2] = {{inner, POLLIN, 0}, {outer, POLLIN, 0}};
    // The 200 ms poll timeout makes the loop check stop_ regularly even when no data flows.
    while (outer >= 0 && !stop_) {
        if (poll(fds, 2, 200) < 0) break;
        // POLLHUP is passed to pump, whose read then returns 0 and ends the loop.
        if ((fds[0].revents & (POLLIN | POLLHUP)) && !pump(inner, outer)) break;
        if ((fds[1].revents & (POLLIN | POLLHUP)) && !pump(outer, inner)) break;
    }
    if (outer >= 0) close(outer);
    close(inner);
}

std::string networkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string found;
    // The loop stops at the first match, so the order in which getifaddrs lists the interfaces
    // decides which address is returned.
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof(text));
        found = text;
    }
    freeifaddrs(list);
    return found;
}

}  // namespace ipctest
