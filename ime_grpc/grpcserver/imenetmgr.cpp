/*
 * Picks the port for the panel server: the kernel assigns a port to a throw-away socket, and that
 * port is kept only if the kernel's TCP tables show no socket on it. Otherwise the search sleeps
 * 100 ms and tries again, up to kMaxTries times, so it gives up after about two seconds.
 */
#include "imenetmgr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "dongle_log.h"
#include "procnettcp.h"

ImeNetMgr& ImeNetMgr::instance() {
    static ImeNetMgr mgr;
    return mgr;
}

// Binding to port 0 lets the kernel choose, and getsockname reads back its choice. The socket is
// closed before returning, so the port is free only at that moment; a failed socket, bind or
// getsockname gives 0, which still counts as one try.
int ImeNetMgr::getLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        DONGLELOG_ERROR("ImeNetMgr::getLocalPort | socket failed, errno:%d", errno);
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    } else {
        DONGLELOG_ERROR("ImeNetMgr::getLocalPort | bind failed, errno:%d", errno);
    }
    ::close(fd);
    return port;
}

// Reads the kernel's socket tables directly: an exact port match, and no
// outside program or shell involved.
int ImeNetMgr::getConnectState(int port) {
    return procnet::isLocalPortInUse(procnet::readTcpTables(), port) ? 0 : -1;
}

int ImeNetMgr::getInvalidLocalPort() {
    for (int tries = 0; tries < kMaxTries; ++tries) {
        const int port = getLocalPort();
        if (port > 0 && getConnectState(port) != 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    DONGLELOG_ERROR("ImeNetMgr::getInvalidLocalPort | no free port after %d tries", kMaxTries);
    return 0;
}
