/*
 * Decides whether an accepted connection is served, and limits how often refusals are logged.
 * judgeConnection asks the kernel through SockDiag about the client's one socket and falls back to
 * table rows from readTables; judge then finds the uid that owns the client's row. RefusalLog is
 * shared: the listener thread calls note for each refusal and flush on every poll wakeup, and one
 * mutex guards all its counters.
 */
#include "peercheck.h"

#include <unistd.h>

#include "dongle_log.h"
#include "sockdiag.h"

constexpr std::chrono::milliseconds RefusalLog::kInterval;

namespace peercheck {

Verdict judge(const procnet::Endpoint& client, const procnet::Endpoint& server,
              const std::vector<procnet::TcpEntry>& rows) {
    Verdict verdict;
    uid_t uid = 0;
    const bool known = procnet::findPeerUid(rows, client, server, &uid);
    verdict.owner = known ? std::to_string(uid) : std::string("unknown");
    // A program on this machine that connects to the loopback address has a
    // loopback address of its own; any other was chosen on purpose.
    verdict.loopback = procnet::isLoopback(client.address);
    // Both conditions must hold: a loopback client address and a row owned by this process's
    // effective uid. When no row is found, known is false, so the connection is refused even
    // though uid stays 0.
    verdict.served = verdict.loopback && known && uid == ::geteuid();
    return verdict;
}

Verdict judgeConnection(const procnet::Endpoint& client, const procnet::Endpoint& server,
                        const std::function<SocketTable::Rows()>& readTables) {
    std::vector<procnet::TcpEntry> rows;
    // readTables runs only when the per-socket query fails, so a caller can share one table read
    // across many connections.
    if (SockDiag::shared().connection(client, server, &rows)) return judge(client, server, rows);
    return judge(client, server, *readTables());
}

}  // namespace peercheck

RefusalLog& RefusalLog::shared() {
    static RefusalLog* log = new RefusalLog();
    return *log;
}

RefusalLog::RefusalLog(std::chrono::milliseconds interval) : interval_(interval) {}

// Every refusal is counted in total_. The first refusal after an interval has closed is logged at
// once and opens a new interval; later ones in that interval only increase unlogged_ and overwrite
// the last peer and owner, so the summary names the most recent one.
void RefusalLog::note(const std::string& where, const std::string& peer, const peercheck::Verdict& verdict) {
    std::lock_guard<std::mutex> guard(mutex_);
    const Clock::time_point now = Clock::now();
    // Flushing first closes an expired interval, so this refusal can open a fresh interval and be
    // logged by itself.
    flushLocked(now);
    ++total_;
    if (open_) {
        ++unlogged_;
        lastPeer_ = peer;
        lastOwner_ = verdict.owner;
        return;
    }
    open_ = true;
    since_ = now;
    where_ = where;
    ++lines_;
    if (!verdict.loopback) {
        DONGLELOG_WARN("%s | peer:%s of uid:%s not on a loopback address, refused", where.c_str(),
                       peer.c_str(), verdict.owner.c_str());
    } else {
        DONGLELOG_WARN("%s | peer:%s of uid:%s refused", where.c_str(), peer.c_str(), verdict.owner.c_str());
    }
}

void RefusalLog::flush() {
    std::lock_guard<std::mutex> guard(mutex_);
    flushLocked(Clock::now());
}

// Example with 1000 ms: refusals at 0, 200 and 900 ms log one line at 0. The first flush at or
// after 1000 ms logs "2 more" and starts a new interval. An interval that ends with nothing
// unlogged just closes, so the next refusal is logged at once.
void RefusalLog::flushLocked(Clock::time_point now) {
    if (!open_ || now - since_ < interval_) return;
    if (unlogged_ > 0) {
        ++lines_;
        DONGLELOG_WARN("%s | %lu more peers refused in %lld ms, the last:%s of uid:%s", where_.c_str(),
                       unlogged_,
                       static_cast<long long>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(now - since_).count()),
                       lastPeer_.c_str(), lastOwner_.c_str());
        // The summary opens the next interval, so a steady flood logs one line an interval.
        unlogged_ = 0;
        since_ = now;
        return;
    }
    open_ = false;
}

unsigned long RefusalLog::total() {
    std::lock_guard<std::mutex> guard(mutex_);
    return total_;
}

unsigned long RefusalLog::lines() {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
}
