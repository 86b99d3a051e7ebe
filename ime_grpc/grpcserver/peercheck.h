// Who may talk to the panel IPC: a process of our own user on a loopback
// address, told by the kernel about the client's socket. And the log of
// refusals, which a flood of refused connections must not fill.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "procnettcp.h"
#include "sockettable.h"

namespace peercheck {

struct Verdict {
    bool served = false;
    std::string owner;      // the uid of the client's socket, "unknown" without one
    bool loopback = false;  // the client's address is a loopback one
};

// The client's socket is the row whose local end is `client` and whose
// remote end is `server`.
Verdict judge(const procnet::Endpoint& client, const procnet::Endpoint& server,
              const std::vector<procnet::TcpEntry>& rows);

// Judges on the kernel's answer about the client's one socket; where the
// kernel cannot be asked, on the rows `readTables` gives (a read of the
// socket tables that began after the connection existed).
Verdict judgeConnection(const procnet::Endpoint& client, const procnet::Endpoint& server,
                        const std::function<SocketTable::Rows()>& readTables);

}  // namespace peercheck

// The first refusal of an interval is logged at once with its peer; the
// others are counted and logged as one line when the interval has passed.
class RefusalLog {
public:
    typedef std::chrono::steady_clock Clock;
    static constexpr std::chrono::milliseconds kInterval{1000};

    static RefusalLog& shared();
    explicit RefusalLog(std::chrono::milliseconds interval = kInterval);

    void note(const std::string& where, const std::string& peer, const peercheck::Verdict& verdict);
    // Logs the count once its interval has passed; call it now and then.
    void flush();
    unsigned long total();
    unsigned long lines();

private:
    void flushLocked(Clock::time_point now);

    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    Clock::time_point since_{};
    bool open_ = false;  // an interval has begun with a logged refusal
    unsigned long unlogged_ = 0;
    std::string lastPeer_, lastOwner_, where_;
    unsigned long total_ = 0;
    unsigned long lines_ = 0;
};
