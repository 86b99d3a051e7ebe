/*
 * Accepts the panel connections itself on a non-blocking socket bound to the listen address. Only
 * connections judged served go to handler_; all others are closed with a reset. start binds the
 * socket and opens a wake pipe, run polls both on its own thread, and stop sets stopping_, writes
 * to the pipe and joins. Connections are accepted in bursts and judged together so they can share
 * one table read. When the listening socket fails, reopen binds again, on a new port if needed,
 * and tells portChanged_.
 */
#include "peerlistener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dongle_log.h"
#include "imenetmgr.h"
#include "peercheck.h"
#include "procnettcp.h"
#include "routeguideimpl.h"
#include "sockdiag.h"
#include "sockettable.h"

constexpr int PeerListener::kBurst;
constexpr std::chrono::milliseconds PeerListener::kFirstBackoff;
constexpr std::chrono::milliseconds PeerListener::kMaxBackoff;
constexpr std::chrono::milliseconds PeerListener::kReadGap;

namespace {

std::string peerText(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        return std::string("ipv4:") + text + ":" + std::to_string(ntohs(in->sin_port));
    }
    if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return std::string("ipv6:[") + text + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    return "unknown";
}

// Closed with a reset: nothing of the refused connection lingers on our side.
void refuse(int fd) {
    // Setting l_onoff to 1 and l_linger to 0 is what makes close send a reset.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// These errors mean descriptors or memory ran out, not that the listener broke; acceptBurst frees
// descriptors or waits and retries on them.
bool lacksResources(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

}  // namespace

PeerListener::PeerListener(Handler handler, PortChanged portChanged)
    : handler_(std::move(handler)), portChanged_(std::move(portChanged)) {}

PeerListener::~PeerListener() { stop(); }

// Returns a bound, listening, non-blocking descriptor, or -1. The address comes from
// RouteGuideImpl::kListenAddress.
int PeerListener::listenOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // No SO_REUSEPORT: another process must not listen beside us. SO_REUSEADDR
    // lets the listener open again while old connections of its port wait out
    // their TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, RouteGuideImpl::kListenAddress, &addr.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        // close may overwrite errno, so the bind or listen error is saved and restored for the
        // caller's log.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// If the thread is already running, start returns 0 without binding again. A pipe failure closes
// the new socket so it does not leak.
int PeerListener::start(int port) {
    if (thread_.joinable()) return 0;
    // Their descriptors are opened before any flood.
    SockDiag::shared();
    SocketTable::shared();
    const int fd = listenOn(port);
    if (fd < 0) {
        DONGLELOG_ERROR("PeerListener::start | 127.0.0.1:%d not bound, errno:%d", port, errno);
        return -1;
    }
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        DONGLELOG_ERROR("PeerListener::start | pipe failed, errno:%d", errno);
        ::close(fd);
        return -1;
    }
    // These are set before the thread starts, because run and judge read listenFd_ and port_ from
    // that thread.
    listenFd_ = fd;
    port_ = port;
    stopping_ = false;
    thread_ = std::thread(&PeerListener::run, this);
    return 0;
}

// Setting stopping_ alone would leave run blocked in poll for up to a second; the byte on the wake
// pipe ends that poll, and any waitFor pause, at once. The listening descriptor is closed only
// after the join, so the loop never accepts on a closed descriptor.
void PeerListener::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    const char byte = 0;
    if (::write(wake_[1], &byte, 1) < 0) {
        // The pipe is full: the loop wakes anyway.
    }
    thread_.join();
    const int fd = listenFd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
}

// Sleeps for delay unless the wake pipe becomes readable. Nothing reads the byte, so after stop
// every later wait returns at once.
void PeerListener::waitFor(std::chrono::milliseconds delay) {
    pollfd wake{wake_[0], POLLIN, 0};
    ::poll(&wake, 1, static_cast<int>(delay.count()));
}

void PeerListener::run() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_.load(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // RefusalLog's interval is used as the poll timeout, so refusal summaries are flushed
        // about once a second even when no connection arrives.
        const int ready = ::poll(fds, 2, static_cast<int>(RefusalLog::kInterval.count()));
        RefusalLog::shared().flush();
        if (stopping_) break;
        if (ready < 0) {
            // A poll error other than EINTR is followed by a short pause, so the loop does not
            // spin.
            if (errno != EINTR) waitFor(kFirstBackoff);
            continue;
        }
        Accepted accepted = Accepted::kDrained;
        // POLLERR or POLLNVAL means the listening socket is unusable. reopen replaces it; reopen
        // gives up only when stopping, and then the loop ends.
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            accepted = Accepted::kFailed;
        } else if (fds[0].revents & (POLLIN | POLLHUP)) {
            // Where the tables are read, connections gather for a moment in a
            // flood so one read judges them all.
            const auto sinceRead = SocketTable::Clock::now() - lastRead_;
            if (sinceRead < kReadGap) {
                // The extra millisecond makes sure the gap has fully passed before accepting
                // starts.
                waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kReadGap - sinceRead) +
                        std::chrono::milliseconds(1));
            }
            accepted = acceptBurst();
        }
        // A starved burst pauses for backoff_, and the wake pipe can cut that pause short.
        if (accepted == Accepted::kStarved) waitFor(backoff_);
        if (accepted == Accepted::kFailed && !reopen()) break;
    }
}

// Accepts until the kernel's queue is empty, judging each full batch of kBurst so its descriptors
// are freed before more are taken. Returns kDrained when the queue is empty or on stop, kStarved
// when resources ran out and nothing was left to free, and kFailed on any other accept error.
PeerListener::Accepted PeerListener::acceptBurst() {
    std::vector<int> fds;
    fds.reserve(64);
    for (;;) {
        const int fd = ::accept4(listenFd_.load(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            fds.push_back(fd);
            if (fds.size() < static_cast<size_t>(kBurst)) continue;
            judge(fds);  // the queue is drained in bursts, however long it is
            fds.clear();
            if (stopping_) return Accepted::kDrained;
            continue;
        }
        const int err = errno;
        // EINTR and ECONNABORTED (a client that left before it was accepted) affect only this one
        // attempt, so accepting goes on.
        if (err == EINTR || err == ECONNABORTED) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) break;
        if (lacksResources(err) && !fds.empty()) {
            // Judging what was taken gives its descriptors back (most are refused).
            judge(fds);
            fds.clear();
            continue;
        }
        if (lacksResources(err)) {
            // The connection waits in the kernel's queue: taken once descriptors are free.
            backoff_ = backoff_.count() == 0 ? kFirstBackoff : std::min(backoff_ * 2, kMaxBackoff);
            DONGLELOG_ERROR("PeerListener::accept | errno:%d, trying again in %lld ms", err,
                            static_cast<long long>(backoff_.count()));
            return Accepted::kStarved;
        }
        DONGLELOG_ERROR("PeerListener::accept | listener failed, errno:%d", err);
        // Connections already taken are judged before the failure is reported, so they are served
        // or closed, not left open.
        judge(fds);
        return Accepted::kFailed;
    }
    judge(fds);
    backoff_ = std::chrono::milliseconds(0);
    return Accepted::kDrained;
}

// Reads both endpoints of each descriptor. A connection whose endpoints cannot be read keeps the
// default verdict, which is not served, and is refused as unnamed.
void PeerListener::judge(const std::vector<int>& fds) {
    if (fds.empty()) return;
    // The kernel is asked about each connection alone. Where it cannot be,
    // the tables are read once for the burst: every connection of the burst
    // existed before that read, so its row is in it.
    SocketTable::Rows table;
    // Reads the tables at most once per judge call and stamps lastRead_, which run uses to space
    // out table reads.
    const auto readTables = [&] {
        if (!table) {
            lastRead_ = SocketTable::Clock::now();
            table = SocketTable::shared().rowsSince(lastRead_, port_.load());
        }
        return table;
    };
    for (size_t i = 0; i < fds.size(); ++i) {
        sockaddr_storage peer{}, local{};
        socklen_t peerLen = sizeof peer, localLen = sizeof local;
        procnet::Endpoint client, server;
        const bool named = ::getpeername(fds[i], reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0 &&
                           ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&local), &localLen) == 0 &&
                           procnet::endpointOf(reinterpret_cast<sockaddr*>(&peer), &client) &&
                           procnet::endpointOf(reinterpret_cast<sockaddr*>(&local), &server);
        peercheck::Verdict verdict;
        if (named) verdict = peercheck::judgeConnection(client, server, readTables);
        if (verdict.served) {
            // Small messages go out at once, as on gRPC's own connections.
            const int one = 1;
            ::setsockopt(fds[i], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // From here the descriptor belongs to handler_, which in ImeGrpcSvr adds it to the
            // gRPC server as a channel.
            handler_(fds[i]);
        } else {
            RefusalLog::shared().note("PeerListener::accept", named ? peerText(peer) : "unnamed", verdict);
            refuse(fds[i]);
        }
    }
}

// Closes the failed socket, then retries until a listener exists or stop is requested: the same
// port first, otherwise a port from ImeNetMgr. Pauses double from kFirstBackoff up to kMaxBackoff.
bool PeerListener::reopen() {
    const int old = listenFd_.exchange(-1);
    if (old >= 0) ::close(old);
    std::chrono::milliseconds delay = kFirstBackoff;
    while (!stopping_) {
        int port = port_.load();
        int fd = listenOn(port);
        if (fd < 0) {
            // Our port was taken meanwhile: another one, published anew.
            port = ImeNetMgr::instance().getInvalidLocalPort();
            if (port > 0) fd = listenOn(port);
        }
        if (fd >= 0) {
            listenFd_ = fd;
            // port_ is compared before it is updated, so portChanged_ runs only when the listener
            // actually moved and the new port must be published.
            const bool moved = port != port_.load();
            port_ = port;
            DONGLELOG_WARN("PeerListener::reopen | listening again on 127.0.0.1:%d", port);
            if (moved && portChanged_) portChanged_(port);
            return true;
        }
        DONGLELOG_ERROR("PeerListener::reopen | no listener, errno:%d, trying again in %lld ms", errno,
                        static_cast<long long>(delay.count()));
        waitFor(delay);
        delay = std::min(delay * 2, kMaxBackoff);
    }
    return false;
}
