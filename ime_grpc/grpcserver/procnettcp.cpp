/*
 * Parses the kernel's TCP tables into TcpEntry rows and answers two questions from them: which uid
 * owns a given client end, and whether a local port is taken. Addresses reach this code as table
 * text, socket addresses, literal text or gRPC peer strings. Each of them is brought to the same
 * 16-byte form, with IPv4 as ::ffff:a.b.c.d, so endpoints from any source compare with ==. A line
 * that does not parse is dropped instead of failing the read.
 */
#include "procnettcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The kernel prints each 32-bit word of an address as the number it holds in
// host order, so the number copied back into memory gives the address's bytes.
bool parseAddress(const std::string& hex, Address* address) {
    if (hex.size() != 8 && hex.size() != 32) return false;
    Address bytes{};
    // An 8-digit (IPv4) address fills bytes 12..15 and then gets the 0xFF prefix bytes; a 32-digit
    // one fills all sixteen bytes. With i counting hex digits, i/2 is the byte offset. Example: on
    // a little-endian host "0100007F" is read as 0x0100007F and stored as 7F 00 00 01, which is
    // 127.0.0.1.
    unsigned char* out = bytes.data() + (hex.size() == 8 ? 12 : 0);
    for (size_t i = 0; i < hex.size(); i += 8) {
        const uint32_t word = static_cast<uint32_t>(std::strtoul(hex.substr(i, 8).c_str(), nullptr, 16));
        std::memcpy(out + i / 2, &word, sizeof(word));
    }
    if (hex.size() == 8) bytes[10] = bytes[11] = 0xFF;
    *address = bytes;
    return true;
}

// "ADDR:PORT" in hexadecimal.
bool parseEndpoint(const std::string& field, Endpoint* endpoint) {
    const size_t colon = field.find(':');
    if (colon == std::string::npos) return false;
    const std::string addr = field.substr(0, colon);
    const std::string portHex = field.substr(colon + 1);
    // At most four port digits keeps the port within 0..65535; the address length is checked in
    // parseAddress.
    if (!isHex(addr) || !isHex(portHex) || portHex.size() > 4) return false;
    if (!parseAddress(addr, &endpoint->address)) return false;
    endpoint->port = static_cast<int>(std::strtol(portHex.c_str(), nullptr, 16));
    return true;
}

bool parseLine(const std::string& line, TcpEntry* entry) {
    std::istringstream in(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) {
        return false;
    }
    // The header line is rejected here because its first word does not end in ':'.
    if (slot.empty() || slot.back() != ':') return false;
    if (!parseEndpoint(local, &entry->local) || !parseEndpoint(remote, &entry->remote)) return false;
    if (!isHex(state) || uid.find_first_not_of("0123456789") != std::string::npos) return false;
    entry->localPort = entry->local.port;
    entry->remotePort = entry->remote.port;
    entry->localLoopback = isLoopback(entry->local.address);
    entry->state = static_cast<int>(std::strtol(state.c_str(), nullptr, 16));
    entry->uid = static_cast<uid_t>(std::strtoul(uid.c_str(), nullptr, 10));
    std::string timeout, inode;
    // The timeout and inode words are optional: when they are missing, or the inode is not all
    // digits, the row keeps inode 0 and is still returned.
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

bool operator==(const Endpoint& a, const Endpoint& b) { return a.port == b.port && a.address == b.address; }

bool isLoopback(const Address& address) {
    static const Address v6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (address == v6Loopback) return true;
    static const unsigned char v4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(address.data(), v4Mapped, sizeof(v4Mapped)) == 0 && address[12] == 127;
}

bool makeEndpoint(const std::string& address, int port, Endpoint* endpoint) {
    Address bytes{};
    in_addr v4{};
    // IPv4 text is tried first and placed behind the ::ffff prefix; otherwise the text is parsed
    // as IPv6 straight into all sixteen bytes. Any other text leaves *endpoint untouched.
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(bytes.data() + 12, &v4, sizeof(v4));
    } else if (inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) {
        return false;
    }
    endpoint->address = bytes;
    endpoint->port = port;
    return true;
}

bool endpointOf(const sockaddr* address, Endpoint* endpoint) {
    Address bytes{};
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(bytes.data() + 12, &in->sin_addr, 4);
        // ntohs turns the network-order port into a host number.
        endpoint->port = ntohs(in->sin_port);
    } else if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        std::memcpy(bytes.data(), &in6->sin6_addr, 16);
        endpoint->port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    endpoint->address = bytes;
    return true;
}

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

std::vector<TcpEntry> parseTcpTableAtPort(const std::string& text, int port) {
    if (port <= 0) return parseTcpTable(text);
    // Either endpoint's field ends in ":PPPP " (four upper-case hex digits).
    char needle[8];
    // Example: port 5555 is 0x15B3, so the needle is ":15B3 ", the kernel's four upper-case digits
    // followed by the field's trailing space. The & 0xFFFF keeps the text within four digits.
    std::snprintf(needle, sizeof needle, ":%04X ", static_cast<unsigned>(port) & 0xFFFFu);
    std::vector<TcpEntry> table;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const size_t hit = text.find(needle, start);
        // No hit in the rest of the text ends the scan, so lines after the last match are never
        // split or parsed.
        if (hit == std::string::npos) break;
        if (hit < end) {
            TcpEntry entry;
            if (parseLine(text.substr(start, end - start), &entry) &&
                (entry.local.port == port || entry.remote.port == port)) {
                table.push_back(entry);
            }
            start = end + 1;
        } else {
            // Skip to the line holding the next hit.
            const size_t lineStart = text.rfind('\n', hit);
            start = lineStart == std::string::npos ? 0 : lineStart + 1;
        }
    }
    return table;
}

std::vector<TcpEntry> readTcpTables() {
    // An unreadable file gives empty text and so adds no rows; IPv4 rows come first, then IPv6.
    std::vector<TcpEntry> table = parseTcpTable(readWhole("/proc/net/tcp"));
    std::vector<TcpEntry> v6 = parseTcpTable(readWhole("/proc/net/tcp6"));
    table.insert(table.end(), v6.begin(), v6.end());
    return table;
}

bool findPeerUid(const std::vector<TcpEntry>& table, const Endpoint& peer, const Endpoint& server,
                 uid_t* uid) {
    // Both endpoints must match: by ports alone, the server's own accepted end
    // of a connection from another address at the server's port looks alike.
    bool found = false;
    uid_t owner = 0;
    for (const TcpEntry& e : table) {
        // Listening rows are skipped. Only the row with peer as local and server as remote counts,
        // which is the client's own socket; the server's accepted socket has the two reversed.
        if (e.state == kStateListen || !(e.local == peer) || !(e.remote == server)) continue;
        // Matches that disagree on uid give no answer instead of picking one.
        if (found && e.uid != owner) return false;
        owner = e.uid;
        found = true;
    }
    if (found) *uid = owner;
    return found;
}

bool isLocalPortInUse(const std::vector<TcpEntry>& table, int port) {
    for (const TcpEntry& e : table) {
        // Every state counts here, listening and closing rows included.
        if (e.localPort == port) return true;
    }
    return false;
}

bool parsePeerUri(const std::string& peer, Endpoint* endpoint) {
    const size_t scheme = peer.find(':');
    const size_t colon = peer.rfind(':');
    // scheme is the first ':' and colon the last, so an IPv6 host's own colons stay between them;
    // colon == scheme means there was only one colon and no port. Example: "ipv6:[::1]:5555" gives
    // kind "ipv6", digits "5555" and host "[::1]".
    if (scheme == std::string::npos || colon == scheme || colon + 1 >= peer.size()) return false;
    const std::string kind = peer.substr(0, scheme);
    if (kind != "ipv4" && kind != "ipv6") return false;
    const std::string digits = peer.substr(colon + 1);
    // Five digits at most keeps atoi from overflowing before the 1..65535 check.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const int port = std::atoi(digits.c_str());
    if (port <= 0 || port > 65535) return false;
    std::string host = peer.substr(scheme + 1, colon - scheme - 1);
    // gRPC writes the brackets of an IPv6 host plain or percent-encoded.
    for (const char* open : {"[", "%5B", "%5b"}) {
        if (host.compare(0, std::strlen(open), open) == 0) {
            host.erase(0, std::strlen(open));
            break;
        }
    }
    for (const char* close : {"]", "%5D", "%5d"}) {
        const size_t n = std::strlen(close);
        if (host.size() >= n && host.compare(host.size() - n, n, close) == 0) {
            host.erase(host.size() - n);
            break;
        }
    }
    // makeEndpoint rejects a host that is not address text, such as a name.
    return makeEndpoint(host, port, endpoint);
}

}  // namespace procnet
