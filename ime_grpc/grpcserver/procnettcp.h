// Reads the kernel's TCP socket tables (/proc/net/tcp and /proc/net/tcp6) to
// tell who owns the other end of a loopback connection and which local ports
// are taken, without starting outside programs.
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <vector>

struct sockaddr;

namespace procnet {

// An address in IPv6 form, network byte order; an IPv4 address is held
// v4-mapped (::ffff:a.b.c.d), so a dual-stack socket and an IPv4 one compare equal.
using Address = std::array<unsigned char, 16>;

struct Endpoint {
    Address address{};
    int port = 0;
};

bool operator==(const Endpoint& a, const Endpoint& b);

struct TcpEntry {
    Endpoint local;
    Endpoint remote;
    int localPort = 0;
    int remotePort = 0;
    bool localLoopback = false;  // 127.0.0.0/8, ::1 or ::ffff:127.x.x.x
    int state = 0;               // kernel state number (0x0A = listening)
    uid_t uid = 0;
    unsigned long inode = 0;  // names the socket among a process's descriptors
};

constexpr int kStateListen = 0x0A;

// 127.0.0.0/8, ::1 or ::ffff:127.x.x.x.
bool isLoopback(const Address& address);

// `ipv4` ("127.0.0.1") or `ipv6` ("::1") text at `port`; false when the text is no address.
bool makeEndpoint(const std::string& address, int port, Endpoint* endpoint);

// The endpoint of a socket address (AF_INET or AF_INET6); false for any other.
bool endpointOf(const ::sockaddr* address, Endpoint* endpoint);

// Parses the text of one table (either family); lines that do not parse are skipped.
std::vector<TcpEntry> parseTcpTable(const std::string& text);

// Only the rows with `port` as their local or remote port (0: every row); the
// other lines are passed over without being parsed.
std::vector<TcpEntry> parseTcpTableAtPort(const std::string& text, int port);

// Both tables of this network namespace; empty when /proc cannot be read.
std::vector<TcpEntry> readTcpTables();

// Owner of the client's end of a connection to our server: the socket whose
// local end is `peer` and whose remote end is `server`, the two endpoints the
// server sees. False when there is none, or when several match and their
// owners differ.
bool findPeerUid(const std::vector<TcpEntry>& table, const Endpoint& peer, const Endpoint& server,
                 uid_t* uid);

// True when some socket (any state) has `port` as its local port.
bool isLocalPortInUse(const std::vector<TcpEntry>& table, int port);

// The endpoint of a gRPC peer text such as "ipv4:127.0.0.1:5555",
// "ipv6:[::1]:5555" or "ipv6:%5B::ffff:127.0.0.1%5D:5555"; false when it names none.
bool parsePeerUri(const std::string& peer, Endpoint* endpoint);

}  // namespace procnet
