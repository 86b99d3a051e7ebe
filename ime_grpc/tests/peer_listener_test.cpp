// The panel IPC's own listener, apart from gRPC: a socket that fails is opened
// again (on another port when its own was taken), a lack of descriptors is
// waited out, refusals are logged as counts, a connection is judged without a
// read of the socket tables, and where they are read, afresh for connections
// made after a read.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "imenetmgr.h"
#include "loopback_socket.h"
#include "peercheck.h"
#include "peerlistener.h"
#include "sockettable.h"

namespace {

using ipctest::connectLoopback;
using ipctest::listenLoopback;

// What the listener hands on; the first connection is held until released.
class Served {
public:
    void take(int fd) {
        std::unique_lock<std::mutex> lock(mutex_);
        fds_.push_back(fd);
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return fds_.size() >= count; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    ~Served() {
        for (int fd : fds_) close(fd);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> fds_;
    bool released_ = false;
};

struct ReopenCase {
    const char* name;
    bool portTaken;
};

void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

class ListenerReopen : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(ListenerReopen, AFailedSocketListensAgainAndAMovedPortIsTold) {
    Served served;
    std::mutex mutex;
    std::vector<int> moves;
    PeerListener listener([&](int fd) { served.take(fd); },
                          [&](int port) {
                              std::lock_guard<std::mutex> guard(mutex);
                              moves.push_back(port);
                          });
    const int port = ImeNetMgr::instance().getInvalidLocalPort();
    ASSERT_EQ(listener.start(port), 0);
    const int first = connectLoopback(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(served.waitFor(1));  // the listener's thread now waits in the handler

    // The listening socket stops listening, as one does when the kernel drops it.
    ASSERT_EQ(shutdown(listener.listeningFd(), SHUT_RD), 0);
    int taker = -1;
    if (GetParam().portTaken) {
        taker = listenLoopback(port);
        ASSERT_GE(taker, 0);
    }
    served.release();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int second = -1;
    while (second < 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (GetParam().portTaken && listener.port() == port) continue;
        second = connectLoopback(listener.port());
    }
    ASSERT_GE(second, 0) << "no listener again";
    EXPECT_TRUE(served.waitFor(2)) << "the new listener hands connections on";
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (GetParam().portTaken) {
            EXPECT_NE(listener.port(), port);
            EXPECT_EQ(moves, std::vector<int>{listener.port()});
        } else {
            EXPECT_EQ(listener.port(), port);
            EXPECT_TRUE(moves.empty());
        }
    }
    listener.stop();
    close(first);
    close(second);
    if (taker >= 0) close(taker);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenerReopen,
                         ::testing::Values(ReopenCase{"samePort", false}, ReopenCase{"portTaken", true}),
                         [](const ::testing::TestParamInfo<ReopenCase>& info) { return info.param.name; });

// In a child process of its own, with a small descriptor limit used up: the
// connection waits in the kernel's queue and is served once descriptors are
// free again. Exit 0 served then, 1 served while none were free, 2 never.
int childServedAfterDescriptorsReturn(int readyPipe, int goPipe) {
    rlimit limit{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    std::mutex mutex;
    std::condition_variable cv;
    int served = 0;
    PeerListener listener(
        [&](int fd) {
            std::lock_guard<std::mutex> guard(mutex);
            ++served;
            close(fd);
            cv.notify_all();
        },
        nullptr);
    const int port = ImeNetMgr::instance().getInvalidLocalPort();
    if (listener.start(port) != 0) return 4;
    std::vector<int> fillers;
    for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
    if (write(readyPipe, &port, sizeof port) != sizeof port) return 5;
    int go = 0;
    if (read(goPipe, &go, sizeof go) != sizeof go) return 6;  // the parent has connected
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (served != 0) return 1;
    }
    for (int fd : fillers) close(fd);
    std::unique_lock<std::mutex> lock(mutex);
    const bool ok = cv.wait_for(lock, std::chrono::seconds(10), [&] { return served > 0; });
    lock.unlock();
    listener.stop();
    return ok ? 0 : 2;
}

TEST(PeerListener, ServesAgainOnceDescriptorsAreFree) {
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(childServedAfterDescriptorsReturn(ready[1], go[0]));
    int port = 0;
    ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    const int client = connectLoopback(port);
    EXPECT_GE(client, 0);
    const int goNow = 1;
    ASSERT_EQ(write(go[1], &goNow, sizeof goNow), static_cast<ssize_t>(sizeof goNow));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (client >= 0) close(client);
}

TEST(RefusalLog, ABurstIsOneLineAndThenACount) {
    RefusalLog log(std::chrono::milliseconds(200));
    peercheck::Verdict verdict;
    verdict.owner = "65534";
    verdict.loopback = true;
    for (int i = 0; i < 5; ++i) log.note("test", "ipv4:127.0.0.1:1", verdict);
    EXPECT_EQ(log.total(), 5u);
    EXPECT_EQ(log.lines(), 1u);  // the first, with its peer
    log.flush();
    EXPECT_EQ(log.lines(), 1u);  // the interval has not passed
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    log.flush();
    EXPECT_EQ(log.lines(), 2u);  // "4 more"
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    log.flush();
    EXPECT_EQ(log.lines(), 2u);  // nothing more to count: the interval closes
    log.note("test", "ipv4:127.0.0.1:2", verdict);
    EXPECT_EQ(log.lines(), 3u);  // a refusal after a quiet interval is logged at once
}

// The kernel is asked about each connection alone: a judgement does not read
// the socket tables, whose cost grows with every socket on the machine.
TEST(PeerListener, JudgesWithoutReadingTheSocketTables) {
    Served served;
    served.release();
    PeerListener listener([&](int fd) { served.take(fd); }, nullptr);
    const int port = ImeNetMgr::instance().getInvalidLocalPort();
    ASSERT_EQ(listener.start(port), 0);
    const unsigned long reads = SocketTable::shared().reads();
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(connectLoopback(port));
    EXPECT_TRUE(served.waitFor(clients.size()));
    EXPECT_EQ(SocketTable::shared().reads(), reads);
    listener.stop();
    for (int fd : clients) close(fd);
}

// A read serves the connections made before it began, never a later one: a
// connection's row is always in the read that judges it.
TEST(SocketTable, AReadServesOnlyConnectionsMadeBeforeIt) {
    SocketTable table;
    const int port = ImeNetMgr::instance().getInvalidLocalPort();
    const int server = listenLoopback(port);
    ASSERT_GE(server, 0);

    const auto before = SocketTable::Clock::now();
    const SocketTable::Rows first = table.rowsSince(before, port);
    EXPECT_EQ(table.rowsSince(before, port), first);  // the same moment: the same read
    EXPECT_EQ(table.reads(), 1u);

    const int client = connectLoopback(port);
    ASSERT_GE(client, 0);
    const SocketTable::Rows second = table.rowsSince(SocketTable::Clock::now(), port);
    EXPECT_EQ(table.reads(), 2u);
    size_t connected = 0;
    for (const auto& row : *second) {
        if (row.state != procnet::kStateListen) ++connected;
    }
    // The client's end; the server's waits in the queue without a socket yet.
    EXPECT_EQ(connected, 1u);

    // The client closes first: its end waits in TIME_WAIT, owned by nobody.
    const int accepted = accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    close(client);
    char byte;
    ASSERT_EQ(read(accepted, &byte, 1), 0);
    close(accepted);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& row : *table.rowsSince(SocketTable::Clock::now(), port)) {
        EXPECT_TRUE(row.state == procnet::kStateListen || row.uid == geteuid()) << "state " << row.state;
        EXPECT_NE(row.state, 0x06);
    }
    close(server);
}

}  // namespace
