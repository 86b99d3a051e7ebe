#include "procnettcp.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "sp_file.h"

namespace procnet {

namespace {

bool isHex(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The kernel prints each 32-bit word of an address in host (little-endian)
// order, so the first octet of 127.x.x.x is the word's last two digits.
bool isLoopbackV4Word(const std::string& word) {
    return word.size() == 8 && (word.compare(6, 2, "7F") == 0 || word.compare(6, 2, "7f") == 0);
}

bool isLoopbackAddress(const std::string& hex) {
    if (hex.size() == 8) return isLoopbackV4Word(hex);
    if (hex.size() != 32) return false;
    if (hex.compare(0, 16, "0000000000000000") != 0) return false;
    const std::string third = hex.substr(16, 8);
    const std::string fourth = hex.substr(24, 8);
    if (third == "00000000") return fourth == "01000000";  // ::1
    return (third == "FFFF0000" || third == "ffff0000") && isLoopbackV4Word(fourth);
}

// "ADDR:PORT" in hexadecimal.
bool parseEndpoint(const std::string& field, std::string* addr, int* port) {
    const size_t colon = field.find(':');
    if (colon == std::string::npos) return false;
    *addr = field.substr(0, colon);
    const std::string portHex = field.substr(colon + 1);
    if (!isHex(*addr) || !isHex(portHex) || portHex.size() > 4) return false;
    *port = static_cast<int>(std::strtol(portHex.c_str(), nullptr, 16));
    return true;
}

bool parseLine(const std::string& line, TcpEntry* entry) {
    std::istringstream in(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) {
        return false;
    }
    if (slot.empty() || slot.back() != ':') return false;
    std::string localAddr, remoteAddr;
    if (!parseEndpoint(local, &localAddr, &entry->localPort)) return false;
    if (!parseEndpoint(remote, &remoteAddr, &entry->remotePort)) return false;
    if (!isHex(state) || uid.find_first_not_of("0123456789") != std::string::npos) return false;
    entry->localLoopback = isLoopbackAddress(localAddr);
    entry->state = static_cast<int>(std::strtol(state.c_str(), nullptr, 16));
    entry->uid = static_cast<uid_t>(std::strtoul(uid.c_str(), nullptr, 10));
    std::string timeout, inode;
    if (in >> timeout >> inode && inode.find_first_not_of("0123456789") == std::string::npos) {
        entry->inode = std::strtoul(inode.c_str(), nullptr, 10);
    }
    return true;
}

std::string readWhole(const char* path) {
    std::string text;
    sp::read_whole_file(path, text);  // empty when unreadable
    return text;
}

}  // namespace

std::vector<TcpEntry> parseTcpTable(const std::string& text) {
    std::vector<TcpEntry> table;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        TcpEntry entry;
        if (parseLine(line, &entry)) table.push_back(entry);
    }
    return table;
}

std::vector<TcpEntry> readTcpTables() {
    std::vector<TcpEntry> table = parseTcpTable(readWhole("/proc/net/tcp"));
    std::vector<TcpEntry> v6 = parseTcpTable(readWhole("/proc/net/tcp6"));
    table.insert(table.end(), v6.begin(), v6.end());
    return table;
}

bool findPeerUid(const std::vector<TcpEntry>& table, int peerPort, int serverPort, uid_t* uid) {
    // Ports alone can name more than one socket: a client bound to another
    // loopback address (127.0.0.2) at the server's port matches here, and so
    // does the server's own accepted end of that connection. The client's real
    // socket is always among the matches, so every match must agree on the owner.
    bool found = false;
    uid_t owner = 0;
    for (const TcpEntry& e : table) {
        if (!e.localLoopback || e.state == kStateListen || e.localPort != peerPort ||
            e.remotePort != serverPort) {
            continue;
        }
        if (found && e.uid != owner) return false;
        owner = e.uid;
        found = true;
    }
    if (found) *uid = owner;
    return found;
}

bool isLocalPortInUse(const std::vector<TcpEntry>& table, int port) {
    for (const TcpEntry& e : table) {
        if (e.localPort == port) return true;
    }
    return false;
}

int peerUriPort(const std::string& peer) {
    const size_t colon = peer.rfind(':');
    if (colon == std::string::npos || colon + 1 >= peer.size()) return -1;
    const std::string digits = peer.substr(colon + 1);
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    const int port = std::atoi(digits.c_str());
    return (port > 0 && port <= 65535) ? port : -1;
}

}  // namespace procnet
