// Whether the socket a panel connects to belongs to this user: the port the
// module published may have been taken over by another user's program after
// the module went away.
#pragma once

#include <sys/types.h>

#include <vector>

#include "procnettcp.h"

namespace listenercheck {

// The listeners a connection to `target` can reach: those bound to exactly
// its address, or, when there is none, those bound to the wildcard address.
// The kernel prefers the exact one, so a socket on another address at the same
// port ([::1], 127.0.0.2) plays no part. True when all of them belong to `uid`
// and there is at least one.
bool isServedBy(const std::vector<procnet::TcpEntry>& table, const procnet::Endpoint& target, uid_t uid);

}  // namespace listenercheck

// isServedBy on the live listeners at the target's port, for this user.
bool isListenerOurs(const procnet::Endpoint& target);
