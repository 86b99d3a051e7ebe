/*
 * Runs each name look-up on a detached thread while letting the asker stop waiting. Both sides
 * hold a shared Pending, so whichever finishes last frees it. resolve publishes its Pending as
 * current_ so that abandon can wake that wait, and abandon also marks the object so later resolves
 * return at once.
 */
#include "host_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <system_error>
#include <thread>

#include "dongle_log.h"

// What the asker and the look-up thread share.
struct HostLookup::Pending {
    std::mutex mutex;
    std::condition_variable done_cv;
    std::string host;
    sockaddr_in addr{};
    int rc = -1;
    bool done = false;
    bool abandoned = false;
};

// Asks for IPv4 stream addresses only and copies the first result; any failure or an empty list
// gives -1.
int HostLookup::systemResolver(const std::string& host, sockaddr_in* addr) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    // getaddrinfo, unlike gethostbyname, is safe beside other threads.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return -1;
    memcpy(addr, found->ai_addr, sizeof(*addr));
    freeaddrinfo(found);
    return 0;
}

HostLookup::HostLookup(Resolver resolver) : resolver_(resolver) {}

void HostLookup::setResolver(Resolver resolver) {
    std::lock_guard<std::mutex> lock(mutex_);
    resolver_ = resolver;
}

int HostLookup::resolve(const std::string& host, sockaddr_in* addr) {
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    pending->host = host;
    Resolver resolver = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (abandoned_) return -1;
        current_ = pending;
        // The resolver is copied under the lock, so a setResolver during the look-up does not
        // change the one this thread uses.
        resolver = resolver_;
    }
    try {
        std::thread([pending, resolver] {
            sockaddr_in found{};
            const int rc = resolver(pending->host, &found);
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->addr = found;
            pending->rc = rc;
            pending->done = true;
            pending->done_cv.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        DONGLELOG_ERROR("HostLookup::resolve | no look-up thread: %s", e.what());
        // With no thread started, marking the Pending abandoned lets the wait below return -1 at
        // once.
        pending->abandoned = true;
    }
    int rc = -1;
    {
        std::unique_lock<std::mutex> lock(pending->mutex);
        pending->done_cv.wait(lock, [&pending] { return pending->done || pending->abandoned; });
        if (pending->done) {
            rc = pending->rc;
            if (rc == 0) *addr = pending->addr;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared only if current_ still holds this call's Pending, in case another resolve replaced
    // it meanwhile.
    if (current_ == pending) current_.reset();
    return rc;
}

void HostLookup::abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    if (!current_) return;
    std::lock_guard<std::mutex> pendingLock(current_->mutex);
    current_->abandoned = true;
    current_->done_cv.notify_all();
}
