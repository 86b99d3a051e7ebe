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

// The column header of the kernel's TCP tables. Each canned table starts with it, and the parser
// has to skip it along with the trailing "garbage line": kTcp4 has five lines after the header but
// parses to four entries.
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
    // The inode is the second number after the uid and timeout columns, which is 2 for row 1.
    EXPECT_EQ(table[1].inode, 2u);
    EXPECT_FALSE(table[3].localLoopback);
    auto v6 = procnet::parseTcpTable(kTcp6);
    ASSERT_EQ(v6.size(), 2u);
    EXPECT_TRUE(v6[0].localLoopback);
    EXPECT_TRUE(v6[1].localLoopback);
    EXPECT_EQ(v6[1].inode, 6u);
}

// Only the rows at a port, parsed alike; a port whose digits appear elsewhere
// in a line (an address, another port's prefix) does not select it.
TEST(ParseTcpTableAtPort, TakesTheRowsOfThePortAlone) {
    // The ports are chosen to trip a search of raw text. 0x007F and 0x0100 occur only as address
    // digits, and 0x9C4 (2500) is "9C4", a prefix of "9C40". The expected rows come from the full
    // parse, so both functions must agree in count and order.
    for (const std::string& text : {kTcp4, kTcp6}) {
        // Port 0 stays out of this loop: the listening rows have remote port 0000, so filtering on
        // 0 would keep only those rows.
        for (int port : {0x9C40, 0xC350, 0x0016, 0x1F90, 0x007F, 0x9C4, 0x0100}) {
            std::vector<procnet::TcpEntry> expected;
            for (const auto& e : procnet::parseTcpTable(text)) {
                if (e.localPort == port || e.remotePort == port) expected.push_back(e);
            }
            const auto got = procnet::parseTcpTableAtPort(text, port);
            ASSERT_EQ(got.size(), expected.size()) << "port " << port;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].inode, expected[i].inode) << "port " << port;
                EXPECT_EQ(got[i].uid, expected[i].uid) << "port " << port;
            }
        }
        // Port 0 instead selects every row, as if no filter were given, which is unlike the loop's
        // own rule for expected rows.
        EXPECT_EQ(procnet::parseTcpTableAtPort(text, 0).size(), procnet::parseTcpTable(text).size());
    }
}

// Rows of either table, by what they hold. The server listens on 127.0.0.1:40000
// (9C40) under uid 1000; 192.0.2.2 (020200C0) is the machine's network address.
std::string row(const char* local, const char* remote, int uid, const char* state = "01") {
    // Builds one row from local and remote "address:port" fields, a state that defaults to "01",
    // and a uid. The inode is always 9, so the cases tell rows apart by uid alone.
    return std::string("   1: ") + local + " " + remote + " " + state +
           " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) + "        0 9 1 0\n";
}

const char kServer[] = "0100007F:9C40";
const char kMapped[] = "0000000000000000FFFF00000100007F";      // ::ffff:127.0.0.1
const char kV6Loopback[] = "00000000000000000000000001000000";  // ::1

// A case gives the rows added after the server's listening row, the peer and server endpoints to
// look up, and whether a uid is found and which one.
struct PeerCase {
    const char* name;
    std::string rows;
    const char* peerAddress;
    int peerPort;
    const char* serverAddress;
    bool found;
    uid_t uid;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class FindPeerUid : public ::testing::TestWithParam<PeerCase> {};

TEST_P(FindPeerUid, TakesTheSocketWhoseBothEndsAreThePeersAndOurs) {
    const PeerCase& c = GetParam();
    procnet::Endpoint peer, server;
    ASSERT_TRUE(procnet::makeEndpoint(c.peerAddress, c.peerPort, &peer));
    ASSERT_TRUE(procnet::makeEndpoint(c.serverAddress, 40000, &server));
    // Every table starts with the server's own listening row under uid 1000, so a lookup that
    // matched on port alone could wrongly return 1000.
    const std::string table = std::string(kHeader) + row(kServer, "00000000:0000", 1000, "0A") + c.rows;
    // A sentinel that no row holds. It is checked only when a match is expected, so a failed
    // lookup may leave it or change it.
    uid_t uid = 12345;
    EXPECT_EQ(procnet::findPeerUid(procnet::parseTcpTable(table), peer, server, &uid), c.found);
    if (c.found) {
        EXPECT_EQ(uid, c.uid);
    }
}

// The server's address as a dual-stack client's tcp6 row lists it.
const std::string kMappedServer = std::string(kMapped) + ":9C40";

// In "twoOwners", two rows claim the same client end under different uids, and the lookup reports
// no match rather than picking one. In "listeningSocket", only the server's listening row exists,
// and it is never taken as a peer.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindPeerUid,
    ::testing::Values(
        PeerCase{"clientsRow", row("0100007F:C350", kServer, 1001) + row(kServer, "0100007F:C350", 1000),
                 "127.0.0.1", 50000, "127.0.0.1", true, 1001},
        // The server's accepted end is never taken for the client's.
        PeerCase{"onlyTheServersAcceptedRow", row(kServer, "0100007F:C350", 1000), "127.0.0.1", 50000,
                 "127.0.0.1", false, 0},
        PeerCase{"unknownPeer", row("0100007F:C350", kServer, 1001), "127.0.0.1", 50002, "127.0.0.1", false,
                 0},
        // Another user's socket bound to the network address at the server's port:
        // both its row and the server's accepted row have ports 40000 and 40000.
        PeerCase{"networkAddressAtTheServersPort",
                 row(kServer, "020200C0:9C40", 1000) + row("020200C0:9C40", kServer, 65534), "192.0.2.2",
                 40000, "127.0.0.1", true, 65534},
        PeerCase{"otherLoopbackAtTheServersPort",
                 row(kServer, "0200007F:9C40", 1000) + row("0200007F:9C40", kServer, 1001), "127.0.0.2",
                 40000, "127.0.0.1", true, 1001},
        PeerCase{"ownClientAtTheServersPort",
                 row("0200007F:9C40", kServer, 1000) + row(kServer, "0200007F:9C40", 1000), "127.0.0.2",
                 40000, "127.0.0.1", true, 1000},
        // A dual-stack client's socket is listed in tcp6 with mapped addresses.
        PeerCase{"v4MappedClient", row((std::string(kMapped) + ":C351").c_str(), kMappedServer.c_str(), 1002),
                 "127.0.0.1", 50001, "127.0.0.1", true, 1002},
        PeerCase{"ipv6Client",
                 row((std::string(kV6Loopback) + ":C352").c_str(),
                     (std::string(kV6Loopback) + ":9C40").c_str(), 1003),
                 "::1", 50002, "::1", true, 1003},
        PeerCase{"ipv6ClientOfAnotherServer",
                 row((std::string(kV6Loopback) + ":C352").c_str(),
                     (std::string(kV6Loopback) + ":9C40").c_str(), 1003),
                 "::1", 50002, "127.0.0.1", false, 0},
        PeerCase{"twoOwners", row("0100007F:C350", kServer, 1000) + row("0100007F:C350", kServer, 1001),
                 "127.0.0.1", 50000, "127.0.0.1", false, 0},
        PeerCase{"listeningSocket", "", "127.0.0.1", 40000, "0.0.0.0", false, 0}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

// Any 127.x.y.z address counts, as do ::1 and a mapped 127 address. A mapped non-loopback address,
// the unspecified "::" and a unique-local fd00:: address do not.
TEST(IsLoopback, LoopbackOfEitherFamily) {
    const struct {
        const char* address;
        bool loopback;
    } cases[] = {{"127.0.0.1", true},  {"127.8.9.10", true}, {"::1", true},      {"::ffff:127.0.0.1", true},
                 {"192.0.2.2", false}, {"::", false},        {"fd00::2", false}, {"::ffff:10.0.0.1", false}};
    for (const auto& c : cases) {
        procnet::Endpoint e;
        ASSERT_TRUE(procnet::makeEndpoint(c.address, 1, &e)) << c.address;
        EXPECT_EQ(procnet::isLoopback(e.address), c.loopback) << c.address;
    }
}

struct UriCase {
    const char* name;
    const char* uri;
    bool parsed;
    const char* address;
    int port;
};

void PrintTo(const UriCase& c, std::ostream* os) { *os << c.name; }

class ParsePeerUri : public ::testing::TestWithParam<UriCase> {};

// Unparsed cases return before makeEndpoint, because their address fields are empty.
TEST_P(ParsePeerUri, ReadsAddressAndPort) {
    const UriCase& c = GetParam();
    procnet::Endpoint got, want;
    ASSERT_EQ(procnet::parsePeerUri(c.uri, &got), c.parsed);
    if (!c.parsed) return;
    ASSERT_TRUE(procnet::makeEndpoint(c.address, c.port, &want));
    EXPECT_TRUE(got == want);
}

// The encoded brackets %5B and %5D are decoded, and a mapped address compares equal to the plain
// IPv4 endpoint. Port 70000 is above 65535 and is refused. A host name is refused rather than
// resolved.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePeerUri,
    ::testing::Values(UriCase{"ipv4", "ipv4:127.0.0.1:5555", true, "127.0.0.1", 5555},
                      UriCase{"ipv6", "ipv6:[::1]:6000", true, "::1", 6000},
                      UriCase{"ipv6Encoded", "ipv6:%5B::ffff:127.0.0.1%5D:6001", true, "127.0.0.1", 6001},
                      UriCase{"unix", "unix:/tmp/sock", false, "", 0}, UriCase{"empty", "", false, "", 0},
                      UriCase{"trailingColon", "ipv4:127.0.0.1:", false, "", 0},
                      UriCase{"outOfRange", "ipv4:127.0.0.1:70000", false, "", 0},
                      UriCase{"notAnAddress", "ipv4:localhost:5555", false, "", 0}),
    [](const ::testing::TestParamInfo<UriCase>& info) { return info.param.name; });

// Only exact local ports count: port 22 is "0016" in the table.
TEST(IsLocalPortInUse, ExactMatchOnly) {
    auto table = procnet::parseTcpTable(kTcp4);
    EXPECT_TRUE(procnet::isLocalPortInUse(table, 22));
    EXPECT_FALSE(procnet::isLocalPortInUse(table, 2));  // a prefix of 22 is another port
}

// Binds port 0 on loopback so the kernel picks a free port, then reads that port back with
// getsockname. Returns -1 if bind, listen or getsockname fails.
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

// Runs against the live tables, so the server's listening socket must show up and the client's end
// must be found with this process's effective uid.
TEST(ReadTcpTables, SeesALiveConnectionAndItsOwner) {
    int port = 0;
    const int server = listenOnLoopback(&port);
    ASSERT_GE(server, 0);
    // The listening socket alone already marks the port as in use, with no connection needed.
    EXPECT_TRUE(procnet::isLocalPortInUse(procnet::readTcpTables(), port));

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // A loopback connect completes through the listen backlog, so no accept is needed before the
    // client's row appears.
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    sockaddr_in mine{};
    socklen_t len = sizeof(mine);
    // The client's ephemeral port is the peer port the lookup needs, and the kernel chose it at
    // connect.
    ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr*>(&mine), &len), 0);

    procnet::Endpoint peer, ours;
    ASSERT_TRUE(procnet::makeEndpoint("127.0.0.1", ntohs(mine.sin_port), &peer));
    ASSERT_TRUE(procnet::makeEndpoint("127.0.0.1", port, &ours));
    uid_t uid = 12345;
    ASSERT_TRUE(procnet::findPeerUid(procnet::readTcpTables(), peer, ours, &uid));
    EXPECT_EQ(uid, geteuid());
    close(client);
    close(server);
}

// The port handed out must really be bindable on loopback. The socket is closed straight away so
// it does not hold the port.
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
