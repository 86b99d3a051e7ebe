// Name look-up for the reachability probe, on a thread of its own. The resolver
// has no time bound (a name server that never answers holds it through its
// whole retry schedule), so the thread that asks must be able to stop waiting:
// the look-up thread is detached and touches nothing but the state it shares
// with the asker, which the last of the two frees. The module is never unmapped
// before the process ends (the loader marks it NODELETE when fcitx opens it), so
// the look-up's code stays in place for a thread still running at exit.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <mutex>
#include <string>

class HostLookup {
public:
    // Resolves `host` to an IPv4 address; 0 when one was found. Runs on the
    // look-up thread, so it must not touch anything the asker owns.
    typedef int (*Resolver)(const std::string& host, sockaddr_in* addr);
    // getaddrinfo, IPv4 only.
    static int systemResolver(const std::string& host, sockaddr_in* addr);

    explicit HostLookup(Resolver resolver = &HostLookup::systemResolver);
    // Waits for the look-up: 0 with the address; -1 when the name was not found,
    // no thread could be started, or abandon() was called.
    int resolve(const std::string& host, sockaddr_in* addr);
    // Ends the wait in resolve() now and every later one at once; a look-up in
    // progress finishes on its own thread.
    void abandon();
    void setResolver(Resolver resolver);

    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

private:
    struct Pending;

    std::mutex mutex_;
    Resolver resolver_;
    std::shared_ptr<Pending> current_;
    bool abandoned_ = false;
};
