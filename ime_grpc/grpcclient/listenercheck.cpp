/*
 * Decides whether a given user owns the listening socket a connection would reach. isServedBy
 * scans a listener table twice. The first pass learns whether any listener is bound exactly to the
 * target; the second checks the owner of every listener that would take the connection and fails
 * at the first foreign one. isListenerOurs takes the table from SockDiag for the target's port, or
 * from procnet::readTcpTables when that query fails, and checks it against the effective uid.
 */
#include "listenercheck.h"

#include <unistd.h>

#include <algorithm>

#include "sockdiag.h"

namespace listenercheck {

namespace {

const procnet::Address kAnyV6{};
const procnet::Address kAnyV4 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};

bool isV4(const procnet::Address& address) {
    return address[10] == 0xFF && address[11] == 0xFF &&
           std::equal(address.begin(), address.begin() + 10, kAnyV6.begin());
}

// A dual-stack socket on "::" also takes IPv4 connections.
bool isWildcardFor(const procnet::Address& bound, const procnet::Address& target) {
    return bound == kAnyV6 || (isV4(target) && bound == kAnyV4);
}

}  // namespace

bool isServedBy(const std::vector<procnet::TcpEntry>& table, const procnet::Endpoint& target, uid_t uid) {
    bool exact = false;
    for (const procnet::TcpEntry& e : table) {
        if (e.state == procnet::kStateListen && e.local == target) exact = true;
    }
    bool found = false;
    for (const procnet::TcpEntry& e : table) {
        if (e.state != procnet::kStateListen || e.local.port != target.port) continue;
        const bool reaches = exact ? e.local == target : isWildcardFor(e.local.address, target.address);
        if (!reaches) continue;
        if (e.uid != uid) return false;
        found = true;
    }
    return found;
}

}  // namespace listenercheck

bool isListenerOurs(const procnet::Endpoint& target) {
    // The kernel names the listeners at the port alone; the tables are read
    // only where it cannot be asked.
    std::vector<procnet::TcpEntry> listeners;
    if (SockDiag::shared().listeners(target.port, &listeners)) {
        return listenercheck::isServedBy(listeners, target, ::geteuid());
    }
    return listenercheck::isServedBy(procnet::readTcpTables(), target, ::geteuid());
}
