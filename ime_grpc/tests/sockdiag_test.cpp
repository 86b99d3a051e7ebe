// The kernel asked about single sockets: the owner of one connection (ours,
// another user's, none once it is gone; IPv4, IPv6 and v4-mapped), the
// listeners at one port as the panel's check weighs them, and an answer while
// the process has no descriptor left (no answer from a socket it could not
// open, for the caller to read the tables instead). Sockets of another user are made by a
// forked child under uid 65534.
#include "sockdiag.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listenercheck.h"
#include "procnettcp.h"

namespace {

// Uid the forked child switches to, so that its sockets belong to a user other than the test's;
// rows of such sockets are expected to carry this uid.
constexpr uid_t kNobody = 65534;

// Probes by binding a TCP socket to ::1 at port 0, so the result is false when either the socket
// or the bind fails; the descriptor is closed either way.
bool haveIpv6Loopback() {
    const int fd = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// A TCP socket of `address`'s family ("::ffff:…" makes a dual-stack one), bound to it at `port`.
int boundSocket(const std::string& address, int port, bool v6only) {
    sockaddr_storage storage{};
    socklen_t len = 0;
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof *in;
    } else if (inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof *in6;
    } else {
        return -1;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a port whose earlier sockets still linger be bound again.
    const int one = 1, only = v6only ? 1 : 0;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // IPV6_V6ONLY is set explicitly, so the socket does not depend on the system default; with
    // v6only false a "::" socket also takes IPv4, and a "::ffff:" source address can be bound.
    if (storage.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    // Port 0 lets the kernel pick a free port, which portOf then reads back.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int listenAt(const std::string& address, int port, bool v6only = true) {
    const int fd = boundSocket(address, port, v6only);
    if (fd >= 0 && listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket connected from a fresh port of `from` (its family) to `to`:port.
int connectTo(const std::string& from, const std::string& to, int port) {
    const int fd = boundSocket(from, 0, false);
    sockaddr_storage target{};
    socklen_t len = 0;
    if (from.find(':') == std::string::npos) {
        auto* in = reinterpret_cast<sockaddr_in*>(&target);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, to.c_str(), &in->sin_addr);
        len = sizeof *in;
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&target);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, to.c_str(), &in6->sin6_addr);
        len = sizeof *in6;
    }
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&target), len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the socket's local name and converts it through procnet::endpointOf; -1 when either step
// fails, including for a descriptor of -1.
int portOf(int fd) {
    sockaddr_storage name{};
    socklen_t len = sizeof name;
    procnet::Endpoint endpoint;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&name), &len) != 0 ||
        !procnet::endpointOf(reinterpret_cast<sockaddr*>(&name), &endpoint)) {
        return -1;
    }
    return endpoint.port;
}

// The socket `make` opens, made by a forked child as uid 65534 and held until
// this is destroyed; `port()` is its local port (-1 when it failed).
class OtherUser {
public:
    // Two pipes: the child sends its port back on `up`, then blocks reading `down` until the
    // parent closes the write end (EOF), which keeps the child's socket alive for exactly as long
    // as this object. The group ids are changed before the user ids, because after the uid drop
    // setresgid would be refused. The child sends -1 when a privilege drop or `make` fails, and it
    // leaves through _exit, so none of the parent's exit handlers run in it.
    explicit OtherUser(const std::function<int()>& make) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            int port = -1;
            if (setresgid(kNobody, kNobody, kNobody) == 0 && setresuid(kNobody, kNobody, kNobody) == 0) {
                const int fd = make();
                port = fd >= 0 ? portOf(fd) : -1;
            }
            char byte;
            if (write(up[1], &port, sizeof port) == sizeof port) {
                while (read(down[0], &byte, 1) > 0) {
                }
            }
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        hold_ = down[1];
        // port_ stays -1 when fork failed or the child ended before writing its port.
        if (pid_ < 0 || read(up[0], &port_, sizeof port_) != sizeof port_) port_ = -1;
        close(up[0]);
    }
    // Closing the held write end gives the child EOF, and waitpid then reaps it, so the other
    // user's socket is gone by the time the destructor returns.
    ~OtherUser() {
        if (hold_ >= 0) close(hold_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    int port_ = -1;
};

// The result of makeEndpoint is not checked; an address it rejects leaves a default Endpoint.
procnet::Endpoint endpoint(const std::string& address, int port) {
    procnet::Endpoint e;
    procnet::makeEndpoint(address, port, &e);
    return e;
}

// ---------------------------------------------------------------------------

enum class End { kOpen, kReset, kClosed };

struct ConnectionCase {
    const char* name;
    const char* server;  // where the server listens
    const char* client;  // the client's own address ("::ffff:…": a dual-stack socket)
    bool otherUser;
    End end;
    bool found;
};

void PrintTo(const ConnectionCase& c, std::ostream* os) { *os << c.name; }

class ConnectionOwner : public testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionOwner, IsTheUidOfTheClientsSocketOrNone) {
    const ConnectionCase& c = GetParam();
    if (std::string(c.server) == "::1" && !haveIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback";
    if (c.otherUser && geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const int server = listenAt(c.server, 0);
    ASSERT_GE(server, 0);
    const int port = portOf(server);
    // A v4-mapped client has an IPv6 socket, so it must dial the mapped form of the IPv4 server's
    // address; every v4-mapped case has its server at 127.0.0.1.
    const std::string target = std::string(c.client).rfind("::ffff:", 0) == 0 ? "::ffff:127.0.0.1" : c.server;
    int client = -1, clientPort = -1;
    std::unique_ptr<OtherUser> other;
    if (c.otherUser) {
        // The lambda runs only in the child, during the constructor, which waits for the port, so
        // capturing locals by reference is enough.
        other.reset(new OtherUser([&] { return connectTo(c.client, target, port); }));
        clientPort = other->port();
    } else {
        client = connectTo(c.client, target, port);
        clientPort = client >= 0 ? portOf(client) : -1;
    }
    ASSERT_GT(clientPort, 0);
    const int accepted = accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    // Only cases with the client in this process end the connection, so `client` is a real
    // descriptor here. A zero-second SO_LINGER makes close send a reset and drop the socket at
    // once, while a plain close ends it with a FIN. Both cases expect no row.
    if (c.end != End::kOpen) {
        if (c.end == End::kReset) {
            linger hard{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        close(client);
        client = -1;
        char byte;
        // read gives 0 after a FIN and -1 after a reset, so `<= 0` covers both; waiting for it
        // also makes sure the end has reached the server before the kernel is asked.
        EXPECT_LE(read(accepted, &byte, 1), 0);  // the client's end is gone or closing
    }

    // The server's view: the client at its address, the server at its own.
    const std::string clientAddress = std::string(c.client).rfind("::ffff:", 0) == 0 ? "127.0.0.1" : c.client;
    // `local` is the client's end and `remote` the server's, so the row asked for is the client's
    // socket; that is why the expected uid is the client's owner.
    const procnet::Endpoint local = endpoint(clientAddress, clientPort), remote = endpoint(c.server, port);
    SockDiag diag;
    std::vector<procnet::TcpEntry> rows;
    // true means only that the kernel answered; whether the connection exists is carried by the
    // row count.
    ASSERT_TRUE(diag.connection(local, remote, &rows)) << "the kernel answers";
    ASSERT_EQ(rows.size(), c.found ? 1u : 0u);
    if (c.found) {
        EXPECT_EQ(rows[0].uid, c.otherUser ? kNobody : geteuid());
        EXPECT_TRUE(rows[0].local == local);
        EXPECT_TRUE(rows[0].remote == remote);
        EXPECT_NE(rows[0].inode, 0u);
    }
    // The server's own listener is no answer for a pair that does not exist.
    rows.clear();
    // The swapped pair, from the server's port to client port 1, names no connection, so neither
    // the server's listener nor its accepted socket may be returned for it.
    ASSERT_TRUE(diag.connection(remote, endpoint(clientAddress, 1), &rows));
    EXPECT_TRUE(rows.empty());
    close(accepted);
    close(server);
    if (client >= 0) close(client);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionOwner,
    testing::Values(
        ConnectionCase{"ours_ipv4", "127.0.0.1", "127.0.0.1", false, End::kOpen, true},
        ConnectionCase{"another_users_ipv4", "127.0.0.1", "127.0.0.1", true, End::kOpen, true},
        ConnectionCase{"ours_from_127_0_0_2", "127.0.0.1", "127.0.0.2", false, End::kOpen, true},
        ConnectionCase{"ours_ipv6", "::1", "::1", false, End::kOpen, true},
        ConnectionCase{"another_users_ipv6", "::1", "::1", true, End::kOpen, true},
        ConnectionCase{"ours_v4_mapped", "127.0.0.1", "::ffff:127.0.0.1", false, End::kOpen, true},
        ConnectionCase{"another_users_v4_mapped", "127.0.0.1", "::ffff:127.0.0.1", true, End::kOpen, true},
        ConnectionCase{"gone_with_a_reset", "127.0.0.1", "127.0.0.1", false, End::kReset, false},
        ConnectionCase{"closed_by_its_process", "127.0.0.1", "127.0.0.1", false, End::kClosed, false}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------

struct Listener {
    const char* address;
    bool otherUser;
    bool v6only;
};

struct ListenersCase {
    const char* name;
    std::vector<Listener> listeners;
    bool served;  // a panel connecting to 127.0.0.1 at the port
};

void PrintTo(const ListenersCase& c, std::ostream* os) { *os << c.name; }

class ListenersAtThePort : public testing::TestWithParam<ListenersCase> {};

TEST_P(ListenersAtThePort, AreTheKernelsAndWeighedAsThePanelDoes) {
    const ListenersCase& c = GetParam();
    // Both conditions skip every case, including the ones with no IPv6 or foreign listener.
    if (!haveIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A port free for all of them: one that was just free on both families.
    int port = -1;
    // A dual-stack wildcard probe at port 0 gets a port that was free on both IPv4 and IPv6 at
    // that moment. It is closed at once so the case's listeners can take the port. A failed probe
    // gives -1, and the loop tries again, up to 20 times.
    for (int tries = 0; tries < 20 && port < 0; ++tries) {
        const int probe = listenAt("::", 0, false);
        port = portOf(probe);
        close(probe);
    }
    ASSERT_GT(port, 0);
    std::vector<int> ours;
    std::vector<std::unique_ptr<OtherUser>> others;
    for (const Listener& l : c.listeners) {
        if (l.otherUser) {
            // `l` and `port` are captured by reference, but the lambda runs in the child before
            // the constructor returns.
            others.emplace_back(new OtherUser([&] { return listenAt(l.address, port, l.v6only); }));
            ASSERT_EQ(others.back()->port(), port) << l.address;
        } else {
            ours.push_back(listenAt(l.address, port, l.v6only));
            ASSERT_GE(ours.back(), 0) << l.address;
        }
    }
    // A connection at the port is no listener.
    const int client = c.listeners.empty() ? -1 : connectTo("127.0.0.1", "127.0.0.1", port);

    SockDiag diag;
    std::vector<procnet::TcpEntry> rows;
    ASSERT_TRUE(diag.listeners(port, &rows)) << "the kernel answers";
    EXPECT_EQ(rows.size(), c.listeners.size());
    EXPECT_EQ(listenercheck::isServedBy(rows, endpoint("127.0.0.1", port), geteuid()), c.served);
    // The other users' listeners close when `others` is destroyed and their children are reaped.
    if (client >= 0) close(client);
    for (int fd : ours) close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenersAtThePort,
    testing::Values(ListenersCase{"nothing_listening", {}, false},
                    ListenersCase{"ours_at_the_address", {{"127.0.0.1", false, true}}, true},
                    ListenersCase{"another_users_at_the_address", {{"127.0.0.1", true, true}}, false},
                    ListenersCase{"another_users_v6_loopback_beside_ours",
                                  {{"127.0.0.1", false, true}, {"::1", true, true}},
                                  true},
                    ListenersCase{"another_users_v6_wildcard_beside_ours",
                                  {{"127.0.0.1", false, true}, {"::", true, true}},
                                  true},
                    ListenersCase{"another_users_wildcard_alone", {{"0.0.0.0", true, true}}, false},
                    ListenersCase{"another_users_dual_stack_wildcard_alone", {{"::", true, false}}, false},
                    ListenersCase{"ours_dual_stack_wildcard", {{"::", false, false}}, true}),
    [](const testing::TestParamInfo<ListenersCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------

// In a child process, every descriptor used up: a socket opened before still
// answers (exit 0 when it named our connection); one that could not be opened
// says so (exit 1), and the caller reads the tables instead.
int childAsksWithoutDescriptors(bool openedBefore) {
    std::unique_ptr<SockDiag> diag(openedBefore ? new SockDiag() : nullptr);
    const int server = listenAt("127.0.0.1", 0);
    const int client = connectTo("127.0.0.1", "127.0.0.1", portOf(server));
    // Exit codes 2, 3 and 4 mark setup failures or a wrong answer; the test accepts only 0 or 1,
    // whichever the parameter calls for.
    if (client < 0) return 2;
    const procnet::Endpoint local = endpoint("127.0.0.1", portOf(client)),
                            remote = endpoint("127.0.0.1", portOf(server));
    // Lowering both limits to 64 makes the descriptors quick to exhaust, and it affects only this
    // forked child.
    rlimit limit{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    // dup fails once every slot up to the limit is taken, so any later socket call in this process
    // fails.
    while (dup(0) >= 0) {
    }
    if (!diag) diag.reset(new SockDiag());
    std::vector<procnet::TcpEntry> rows;
    // A false answer is what tells the caller to read the tables instead; it maps to exit 1.
    if (!diag->connection(local, remote, &rows)) return 1;
    return rows.size() == 1 && rows[0].uid == geteuid() ? 0 : 4;
}

class WithoutDescriptors : public testing::TestWithParam<bool> {};

TEST_P(WithoutDescriptors, OnlyASocketOpenedBeforeAnswers) {
    // Forking keeps the lowered limit and the exhausted descriptors out of the test process.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit passes the child's code on without running gtest's teardown in the child.
    if (pid == 0) _exit(childAsksWithoutDescriptors(GetParam()));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), GetParam() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutDescriptors, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "openedBefore" : "openedAfter";
                         });

}  // namespace
