// Reading the kernel's TCP tables: canned tables for the parser, real sockets
// for the live reads the server relies on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "imenetmgr.h"
#include "procnettcp.h"

namespace {

const char kHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";

// 127.0.0.1:40000 listening (uid 1000); a client 127.0.0.1:50000 -> 40000 of uid
// 1001; the server's accepted end 40000 -> 50000 of uid 1000; 0.0.0.0:22.
const std::string kTcp4 =
    std::string(kHeader) +
    "   0: 0100007F:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0\n"
    "   1: 0100007F:C350 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1001        0 2 1 0\n"
    "   2: 0100007F:9C40 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 3 1 0\n"
    "   3: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4 1 0\n"
    "garbage line\n";

// A dual-stack client socket: ::ffff:127.0.0.1:50001 -> 40000, uid 1002; ::1:8080.
const std::string kTcp6 =
    std::string(kHeader) +
    "   0: 0000000000000000FFFF00000100007F:C351 0000000000000000FFFF00000100007F:9C40 01 "
    "00000000:00000000 00:00000000 00000000  1002        0 5 1 0\n"
    "   1: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000     0        0 6 1 0\n";

TEST(ParseTcpTable, ReadsPortsStateUidAndLoopback) {
    auto table = procnet::parseTcpTable(kTcp4);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].localPort, 40000);
    EXPECT_EQ(table[0].state, procnet::kStateListen);
    EXPECT_TRUE(table[0].localLoopback);
    EXPECT_EQ(table[1].remotePort, 40000);
    EXPECT_EQ(table[1].uid, 1001u);
    EXPECT_EQ(table[1].inode, 2u);
    EXPECT_FALSE(table[3].localLoopback);
    auto v6 = procnet::parseTcpTable(kTcp6);
    ASSERT_EQ(v6.size(), 2u);
    EXPECT_TRUE(v6[0].localLoopback);
    EXPECT_TRUE(v6[1].localLoopback);
    EXPECT_EQ(v6[1].inode, 6u);
}

struct PeerCase {
    const char* name;
    int peerPort;
    bool found;
    uid_t uid;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class FindPeerUid : public ::testing::TestWithParam<PeerCase> {};

TEST_P(FindPeerUid, PicksTheClientsEndOfTheConnection) {
    auto table = procnet::parseTcpTable(kTcp4);
    auto v6 = procnet::parseTcpTable(kTcp6);
    table.insert(table.end(), v6.begin(), v6.end());
    uid_t uid = 12345;
    EXPECT_EQ(procnet::findPeerUid(table, GetParam().peerPort, 40000, &uid), GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(uid, GetParam().uid);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindPeerUid,
                         ::testing::Values(PeerCase{"ipv4Client", 50000, true, 1001},
                                           PeerCase{"dualStackClient", 50001, true, 1002},
                                           PeerCase{"unknownPort", 50002, false, 0},
                                           // The server's own listening socket is never taken for a peer.
                                           PeerCase{"listeningSocket", 40000, false, 0}),
                         [](const ::testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

// A client bound to 127.0.0.2 at the server's own port 40000: its socket and the
// server's accepted end both have local port 40000 and remote port 40000.
const char kClientEnd1001[] =
    "   4: 0200007F:9C40 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1001        0 7 1 0\n";
const char kClientEnd1000[] =
    "   4: 0200007F:9C40 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 7 1 0\n";
const char kServerEnd1000[] =
    "   5: 0100007F:9C40 0200007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 8 1 0\n";

struct SamePortCase {
    const char* name;
    std::string table;
    bool found;
    uid_t uid;
};

void PrintTo(const SamePortCase& c, std::ostream* os) { *os << c.name; }

class SamePortPeer : public ::testing::TestWithParam<SamePortCase> {};

TEST_P(SamePortPeer, OwnersOfEveryMatchingSocketMustAgree) {
    uid_t uid = 12345;
    EXPECT_EQ(procnet::findPeerUid(procnet::parseTcpTable(GetParam().table), 40000, 40000, &uid),
              GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(uid, GetParam().uid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamePortPeer,
    ::testing::Values(
        // Whichever of the two the kernel lists first, a foreign client is refused.
        SamePortCase{"foreignClientFirst", std::string(kHeader) + kClientEnd1001 + kServerEnd1000, false, 0},
        SamePortCase{"serverEndFirst", std::string(kHeader) + kServerEnd1000 + kClientEnd1001, false, 0},
        SamePortCase{"ownClient", std::string(kHeader) + kServerEnd1000 + kClientEnd1000, true, 1000}),
    [](const ::testing::TestParamInfo<SamePortCase>& info) { return info.param.name; });

struct UriCase {
    const char* name;
    const char* uri;
    int port;
};

void PrintTo(const UriCase& c, std::ostream* os) { *os << c.name; }

class PeerUriPort : public ::testing::TestWithParam<UriCase> {};

TEST_P(PeerUriPort, TakesTheDigitsAfterTheLastColon) {
    EXPECT_EQ(procnet::peerUriPort(GetParam().uri), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeerUriPort,
                         ::testing::Values(UriCase{"ipv4", "ipv4:127.0.0.1:5555", 5555},
                                           UriCase{"ipv6", "ipv6:[::ffff:127.0.0.1]:6000", 6000},
                                           UriCase{"noPort", "unix:/tmp/sock", -1}, UriCase{"empty", "", -1},
                                           UriCase{"trailingColon", "ipv4:127.0.0.1:", -1},
                                           UriCase{"outOfRange", "ipv4:127.0.0.1:70000", -1}),
                         [](const ::testing::TestParamInfo<UriCase>& info) { return info.param.name; });

TEST(IsLocalPortInUse, ExactMatchOnly) {
    auto table = procnet::parseTcpTable(kTcp4);
    EXPECT_TRUE(procnet::isLocalPortInUse(table, 22));
    EXPECT_FALSE(procnet::isLocalPortInUse(table, 2));  // a prefix of 22 is another port
}

int listenOnLoopback(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

TEST(ReadTcpTables, SeesALiveConnectionAndItsOwner) {
    int port = 0;
    const int server = listenOnLoopback(&port);
    ASSERT_GE(server, 0);
    EXPECT_TRUE(procnet::isLocalPortInUse(procnet::readTcpTables(), port));

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    sockaddr_in mine{};
    socklen_t len = sizeof(mine);
    ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr*>(&mine), &len), 0);

    uid_t uid = 12345;
    ASSERT_TRUE(procnet::findPeerUid(procnet::readTcpTables(), ntohs(mine.sin_port), port, &uid));
    EXPECT_EQ(uid, geteuid());
    close(client);
    close(server);
}

TEST(ImeNetMgr, FindsAPortThatCanBeListenedOn) {
    const int port = ImeNetMgr::instance().getInvalidLocalPort();
    ASSERT_GT(port, 0);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    close(fd);
}

}  // namespace
