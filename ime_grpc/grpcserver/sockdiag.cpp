#include "sockdiag.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dongle_log.h"

namespace {

struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// Big enough for a whole part of a dump; a longer part is a failure.
constexpr size_t kBufferSize = 32768;

bool isV4(const procnet::Address& address) {
    static const unsigned char v4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(address.data(), v4Mapped, sizeof v4Mapped) == 0;
}

Request makeRequest(int family, uint16_t flags) {
    Request request;
    std::memset(&request, 0, sizeof request);
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | flags;
    request.body.sdiag_family = static_cast<uint8_t>(family);
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

// An endpoint into a request's id: four address bytes for AF_INET, sixteen for AF_INET6.
void putEndpoint(const procnet::Endpoint& endpoint, bool v4, __be16* port, __be32* address) {
    *port = htons(static_cast<uint16_t>(endpoint.port));
    std::memcpy(address, endpoint.address.data() + (v4 ? 12 : 0), v4 ? 4 : 16);
}

procnet::Endpoint endpointFrom(int family, const __be32* address, __be16 port) {
    sockaddr_storage storage{};
    if (family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        std::memcpy(&in->sin_addr, address, 4);
        in->sin_port = port;
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, address, 16);
        in6->sin6_port = port;
    }
    procnet::Endpoint endpoint;
    procnet::endpointOf(reinterpret_cast<const sockaddr*>(&storage), &endpoint);
    return endpoint;
}

procnet::TcpEntry rowOf(const inet_diag_msg& msg) {
    procnet::TcpEntry row;
    row.local = endpointFrom(msg.idiag_family, msg.id.idiag_src, msg.id.idiag_sport);
    row.remote = endpointFrom(msg.idiag_family, msg.id.idiag_dst, msg.id.idiag_dport);
    row.localPort = row.local.port;
    row.remotePort = row.remote.port;
    row.localLoopback = procnet::isLoopback(row.local.address);
    row.state = msg.idiag_state;
    row.uid = msg.idiag_uid;
    row.inode = msg.idiag_inode;
    return row;
}

}  // namespace

SockDiag& SockDiag::shared() {
    // Never destroyed: gRPC's threads may check a peer while the process exits.
    static SockDiag* diag = new SockDiag();
    return *diag;
}

SockDiag::SockDiag() {
    fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd_ >= 0) {
        // The kernel answers as the request is sent; this only bounds a wait that never ends.
        timeval wait{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // A dump of no state costs nothing, and tells a kernel that knows TCP
        // sockets apart from one that would answer every question "no such socket".
        Request probe = makeRequest(AF_INET, NLM_F_DUMP);
        std::vector<procnet::TcpEntry> none;
        available_ = ask(&probe.header, &none) == Reply::kDone;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    usable(available_);
}

SockDiag::~SockDiag() {
    if (fd_ >= 0) ::close(fd_);
}

bool SockDiag::usable(bool answered) {
    if (answered) return true;
    if (!told_) {
        told_ = true;
        DONGLELOG_WARN(
            "SockDiag | socket diagnostics unavailable, errno:%d; reading the socket tables instead", errno);
    }
    return false;
}

SockDiag::Reply SockDiag::ask(nlmsghdr* request, std::vector<procnet::TcpEntry>* rows) {
    request->nlmsg_seq = ++seq_;
    const bool dump = (request->nlmsg_flags & NLM_F_DUMP) != 0;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd_, request, request->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(request->nlmsg_len)) {
        return Reply::kFailed;
    }
    if (buffer_.empty()) buffer_.resize(kBufferSize);
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_TRUNC);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || static_cast<size_t>(n) > buffer_.size()) return Reply::kFailed;
        int left = static_cast<int>(n);
        for (auto* m = reinterpret_cast<nlmsghdr*>(buffer_.data()); NLMSG_OK(m, left);
             m = NLMSG_NEXT(m, left)) {
            if (m->nlmsg_seq != request->nlmsg_seq) continue;  // what an earlier question left
            if (m->nlmsg_type == NLMSG_DONE) return Reply::kDone;
            if (m->nlmsg_type == NLMSG_ERROR) {
                if (m->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return Reply::kFailed;
                const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(m))->error;
                if (error == 0) return Reply::kDone;
                errno = error;
                return !dump && error == ENOENT ? Reply::kNoSocket : Reply::kFailed;
            }
            if (m->nlmsg_type != SOCK_DIAG_BY_FAMILY || m->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                continue;
            }
            rows->push_back(rowOf(*static_cast<const inet_diag_msg*>(NLMSG_DATA(m))));
            if (!dump) return Reply::kDone;
        }
    }
}

bool SockDiag::connection(const procnet::Endpoint& local, const procnet::Endpoint& remote,
                          std::vector<procnet::TcpEntry>* rows) {
    // An IPv4 pair is asked as AF_INET: the kernel then finds a dual-stack
    // socket that carries it as well.
    const bool v4 = isV4(local.address) && isV4(remote.address);
    Request request = makeRequest(v4 ? AF_INET : AF_INET6, 0);
    putEndpoint(local, v4, &request.body.id.idiag_sport, request.body.id.idiag_src);
    putEndpoint(remote, v4, &request.body.id.idiag_dport, request.body.id.idiag_dst);
    std::vector<procnet::TcpEntry> found;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(available_ && ask(&request.header, &found) != Reply::kFailed)) return false;
    for (const procnet::TcpEntry& row : found) {
        // The exact pair or nothing: where there is no such connection the
        // kernel may name a listener at the local end instead. A socket
        // without an inode has no owner any more, though the kernel shows it
        // as root's.
        if (row.local == local && row.remote == remote && row.state != procnet::kStateListen &&
            row.inode != 0) {
            rows->push_back(row);
        }
    }
    return true;
}

bool SockDiag::listeners(int port, std::vector<procnet::TcpEntry>* rows) {
    std::vector<procnet::TcpEntry> found;
    std::lock_guard<std::mutex> guard(mutex_);
    bool answered = available_;
    for (int family : {AF_INET, AF_INET6}) {
        // Only the listening sockets are walked, and the kernel passes over
        // those at other ports.
        Request request = makeRequest(family, NLM_F_DUMP);
        request.body.idiag_states = 1u << procnet::kStateListen;
        request.body.id.idiag_sport = htons(static_cast<uint16_t>(port));
        answered = answered && ask(&request.header, &found) == Reply::kDone;
    }
    if (!usable(answered)) return false;
    for (const procnet::TcpEntry& row : found) {
        if (row.state == procnet::kStateListen && row.local.port == port) rows->push_back(row);
    }
    return true;
}
