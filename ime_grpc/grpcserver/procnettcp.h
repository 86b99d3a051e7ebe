// Reads the kernel's TCP socket tables (/proc/net/tcp and /proc/net/tcp6) to
// tell who owns the other end of a loopback connection and which local ports
// are taken, without starting outside programs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace procnet {

struct TcpEntry {
    int localPort = 0;
    int remotePort = 0;
    bool localLoopback = false;  // 127.0.0.0/8, ::1 or ::ffff:127.x.x.x
    int state = 0;               // kernel state number (0x0A = listening)
    uid_t uid = 0;
    unsigned long inode = 0;  // names the socket among a process's descriptors
};

constexpr int kStateListen = 0x0A;

// Parses the text of one table (either family); lines that do not parse are skipped.
std::vector<TcpEntry> parseTcpTable(const std::string& text);

// Both tables of this network namespace; empty when /proc cannot be read.
std::vector<TcpEntry> readTcpTables();

// Owner of the loopback socket bound to `peerPort` and connected to `serverPort`:
// the client's end of a connection to our server. False when there is none, or
// when several sockets match and their owners differ.
bool findPeerUid(const std::vector<TcpEntry>& table, int peerPort, int serverPort, uid_t* uid);

// True when some socket (any state) has `port` as its local port.
bool isLocalPortInUse(const std::vector<TcpEntry>& table, int port);

// The port of a gRPC peer text such as "ipv4:127.0.0.1:5555" or
// "ipv6:[::ffff:127.0.0.1]:5555"; -1 when it holds none.
int peerUriPort(const std::string& peer);

}  // namespace procnet
