#include "sockettable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

SocketTable& SocketTable::shared() {
    // Never destroyed: gRPC's threads may check a peer while the process exits.
    static SocketTable* table = new SocketTable();
    return *table;
}

SocketTable::SocketTable() {
    // Opened now, while the process still has descriptors to spare.
    v4_ = ::open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
    v6_ = ::open("/proc/net/tcp6", O_RDONLY | O_CLOEXEC);
}

SocketTable::~SocketTable() {
    if (v4_ >= 0) ::close(v4_);
    if (v6_ >= 0) ::close(v6_);
}

unsigned long SocketTable::reads() {
    std::lock_guard<std::mutex> guard(mutex_);
    return reads_;
}

const std::string& SocketTable::readTable(int& fd, const char* path) {
    buffer_.clear();
    if (fd < 0) fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return buffer_;
    // The kernel writes the table afresh from the start of the file.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        fd = -1;
        return buffer_;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return buffer_;
}

SocketTable::Rows SocketTable::readNow(int port) {
    auto rows = std::make_shared<std::vector<procnet::TcpEntry>>(
        procnet::parseTcpTableAtPort(readTable(v4_, "/proc/net/tcp"), port));
    std::vector<procnet::TcpEntry> v6 = procnet::parseTcpTableAtPort(readTable(v6_, "/proc/net/tcp6"), port);
    rows->insert(rows->end(), v6.begin(), v6.end());
    // A row without a socket (inode 0: TIME_WAIT, or a socket its process has
    // closed) has no owner any more, though the kernel shows it as root's: its
    // client is gone and can vouch for nothing.
    rows->erase(std::remove_if(rows->begin(), rows->end(),
                               [](const procnet::TcpEntry& row) { return row.inode == 0; }),
                rows->end());
    // What a read of a large table held is not kept between bursts.
    std::string().swap(buffer_);
    return rows;
}

SocketTable::Rows SocketTable::rowsSince(Clock::time_point since, int port) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (last_.rows && last_.began >= since && (last_.port == 0 || last_.port == port)) return last_.rows;
        if (!reading_) break;
        // A read under way serves us when it began after our moment.
        const bool serves = readingSince_ >= since && (readingPort_ == 0 || readingPort_ == port);
        done_.wait(lock);
        if (serves && last_.rows && last_.began >= since) return last_.rows;
    }
    reading_ = true;
    readingSince_ = Clock::now();
    readingPort_ = port;
    const Clock::time_point began = readingSince_;
    lock.unlock();
    Rows rows;
    try {
        rows = readNow(port);
    } catch (...) {
        rows = std::make_shared<std::vector<procnet::TcpEntry>>();
    }
    lock.lock();
    last_ = Snapshot{began, port, rows};
    reading_ = false;
    ++reads_;
    lock.unlock();
    done_.notify_all();
    return rows;
}
