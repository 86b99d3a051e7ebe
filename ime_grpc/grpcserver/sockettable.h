// The kernel's TCP socket tables, read for peer checks. A burst of checks
// shares one read: a check asks for a table read after a given moment (after
// its connection existed), and every check waiting meanwhile takes the same
// read. The tables stay open, so a read needs no new descriptor even when the
// process has none left.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "procnettcp.h"

class SocketTable {
public:
    typedef std::chrono::steady_clock Clock;
    typedef std::shared_ptr<const std::vector<procnet::TcpEntry>> Rows;

    // The process's tables; `port` limits a read to the rows at that local or
    // remote port (0: every row).
    static SocketTable& shared();

    SocketTable();
    ~SocketTable();
    SocketTable(const SocketTable&) = delete;
    SocketTable& operator=(const SocketTable&) = delete;

    // Rows at `port` (local or remote) from a read that began at or after
    // `since`: a fresh read, or one that another caller started meanwhile.
    // Rows without a socket (TIME_WAIT, closed by their process) are left out:
    // they have no owner.
    Rows rowsSince(Clock::time_point since, int port);
    // Reads so far (the benchmark and tests count them).
    unsigned long reads();

private:
    struct Snapshot {
        Clock::time_point began;
        int port = 0;
        Rows rows;
    };
    Rows readNow(int port);
    // The whole text of one table, in buffer_; empty when unreadable.
    const std::string& readTable(int& fd, const char* path);

    std::mutex mutex_;
    std::condition_variable done_;
    Snapshot last_;
    bool reading_ = false;
    Clock::time_point readingSince_;
    int readingPort_ = 0;
    unsigned long reads_ = 0;
    int v4_ = -1;
    int v6_ = -1;
    std::string buffer_;
};
