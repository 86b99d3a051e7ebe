// The panel IPC server against real gRPC clients. The server is the process's
// one object, started by the first test; each test gives it a HOME of its own
// (the port is published there again) and a dispatcher of its own.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "dongle_log.h"
#include "imeconfmgr.h"
#include "imegrpcsvrrstmgr.h"
#include "inifile.h"
#include "ipc_test_client.h"
#include "procnettcp.h"
#include "recording_dispatcher.h"
#include "test_support.h"

// Last: <sys/mount.h> defines BLOCK_SIZE, a name the server's queues use.
#include "full_disk.h"

namespace {

using ipctest::IpcTestClient;

// Polls a condition that another thread makes true; false after a generous
// deadline, so a fault fails the test instead of hanging it.
template <typename Condition>
bool waitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The inodes of the sockets this process holds open.
std::set<unsigned long> ownSocketInodes() {
    std::set<unsigned long> inodes;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return inodes;
    while (dirent* e = readdir(fds)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
    }
    closedir(fds);
    return inodes;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(home_.path().empty());
        server_ = GrpcServer::GetImeGrpcServerMgrI();
        dispatcher_ = ipctest::installFreshDispatcher();
        ASSERT_EQ(server_->initalize(), 0);
        server_->setServerFlag("kestime");
        port_ = ImeConfMgr::instance().loadLocalPort();
        ASSERT_GT(port_, 0);
    }

    int sendTo(const std::string& name, const std::string& command) {
        ImeParamsBody body(name, command, {}, "", false, 0, "", false);
        return server_->AsyncSendData(body);
    }

    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"HOME", home_.path().c_str()};
    GrpcServer::ImeGrpcServerMgrI* server_ = nullptr;
    ipctest::RecordingDispatcher* dispatcher_ = nullptr;
    int port_ = 0;
};

TEST_F(ServerTest, PublishesTheListeningPortOnLoopbackOnly) {
    inifile::IniFile ini;
    ASSERT_EQ(ini.Load(home_.path() + "/.config/tavrin/server.ini"), 0);
    std::string value;
    ASSERT_EQ(ini.GetStringValue("ServerPort", "port", &value), 0);
    EXPECT_EQ(value, std::to_string(port_));

    // Only this process's sockets: on a shared machine another program may
    // listen at the same port number on an address ours does not hold. The
    // kernel's table is read in pieces and may miss a socket while others come
    // and go, so a short read is taken again.
    const std::set<unsigned long> mine = ownSocketInodes();
    int listeners = 0;
    for (int attempt = 0; attempt < 3 && listeners != 1; ++attempt) {
        listeners = 0;
        for (const auto& entry : procnet::readTcpTables()) {
            if (entry.state != procnet::kStateListen || mine.count(entry.inode) == 0) continue;
            EXPECT_TRUE(entry.localLoopback) << "listening on port " << entry.localPort;
            if (entry.localPort == port_) ++listeners;
        }
    }
    EXPECT_EQ(listeners, 1);
}

TEST_F(ServerTest, SecondInitalizeKeepsTheServerAndPort) {
    EXPECT_EQ(server_->initalize(), 0);
    EXPECT_EQ(ImeConfMgr::instance().loadLocalPort(), port_);
}

TEST_F(ServerTest, LoginHasNoReplyAndHeartbeatExactlyOne) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.login("symbolpad"));
    ASSERT_TRUE(client.heartbeat("symbolpad"));
    ASSERT_TRUE(client.send("symbolpad", "ping"));

    // Replies queued by different threads (the read loop answers heartbeats, a
    // dispatch thread the echo) may come in either order. An answer to "login"
    // would be queued before the heartbeat's and take one of the two places.
    Ime::ImeParam first, second;
    ASSERT_TRUE(client.read(&first));
    ASSERT_TRUE(client.read(&second));
    const Ime::ImeParam& reply = first.command() == "heartbeat" ? first : second;
    const Ime::ImeParam& echo = first.command() == "heartbeat" ? second : first;
    EXPECT_EQ(echo.command(), "ping");
    EXPECT_EQ(reply.clientname(), "kestime");
    EXPECT_EQ(reply.command(), "heartbeat");
    EXPECT_TRUE(reply.response());
    EXPECT_EQ(reply.errcode(), 0);
    EXPECT_EQ(reply.errstr(), "");
    EXPECT_EQ(reply.params_size(), 0);
    EXPECT_EQ(reply.data(), "");
    EXPECT_TRUE(client.finish().ok());
}

TEST_F(ServerTest, HeartbeatBeforeLoginHasNoReply) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.heartbeat("early"));
    ASSERT_TRUE(client.login("early"));
    ASSERT_TRUE(client.send("early", "ping"));
    Ime::ImeParam reply;
    ASSERT_TRUE(client.read(&reply));
    EXPECT_EQ(reply.command(), "ping");
    client.finish();
}

struct RouteCase {
    const char* name;
    bool response;
    const char* slot;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class ServerRouting : public ServerTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ServerRouting, ReachesTheCallbackByResponseFlagWithEverythingIntact) {
    std::string data("\0\x01\xFF{\"points\": []}", 17);
    const ImeGrpcParam params{{"str", "你好"}, {"empty", ""}, {"recogManner", "4096"}};
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("SpecificHwr"));
    ASSERT_TRUE(client.send("SpecificHwr", "process", params, data, GetParam().response, -1, "e"));

    ASSERT_TRUE(dispatcher_->waitFor(1));
    const auto got = dispatcher_->received().at(0);
    EXPECT_EQ(got.slot, GetParam().slot);
    EXPECT_EQ(got.body.clientname, "SpecificHwr");
    EXPECT_EQ(got.body.command, "process");
    EXPECT_EQ(got.body.params, params);
    EXPECT_EQ(got.body.data, data);
    EXPECT_EQ(got.body.response, GetParam().response);
    EXPECT_EQ(got.body.errcode, -1);
    EXPECT_EQ(got.body.errstr, "e");
    EXPECT_FALSE(got.body.flag);

    Ime::ImeParam echo;  // and back the other way
    ASSERT_TRUE(client.read(&echo));
    EXPECT_EQ(echo.clientname(), "kestime");
    EXPECT_EQ(echo.data(), data);
    EXPECT_EQ(echo.params().at("str"), "你好");
    EXPECT_EQ(echo.params().at("empty"), "");
    EXPECT_EQ(echo.errcode(), -1);
    EXPECT_EQ(echo.errstr(), GetParam().slot);
    client.finish();
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerRouting,
                         ::testing::Values(RouteCase{"request", false, ipctest::kSlotNotify},
                                           RouteCase{"reply", true, ipctest::kSlotResponse}),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

TEST_F(ServerTest, ControlMessagesNeverReachTheCallback) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("Qimpanel"));
    ASSERT_TRUE(client.heartbeat("Qimpanel"));
    ASSERT_TRUE(client.send("Qimpanel", "imeSelect", {}, "", true));
    ASSERT_TRUE(client.send("Qimpanel", "after"));
    // The read loop queues in arrival order: control messages, had they been
    // queued, would have been taken before these two.
    ASSERT_TRUE(dispatcher_->waitFor(2));
    client.finish();
    const auto got = dispatcher_->received();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& r : got) {
        EXPECT_TRUE(r.body.command == "imeSelect" || r.body.command == "after") << r.body.command;
    }
}

TEST_F(ServerTest, LaterStreamOfANameWinsAndSurvivesTheEarliersClose) {
    IpcTestClient first(port_);
    IpcTestClient second(port_);
    ASSERT_TRUE(first.loginAndSync("dup"));
    ASSERT_TRUE(second.loginAndSync("dup"));

    ASSERT_EQ(sendTo("dup", "one"), 0);
    Ime::ImeParam got;
    ASSERT_TRUE(second.read(&got));
    EXPECT_EQ(got.command(), "one");

    EXPECT_TRUE(first.finish().ok());  // returns once the server ended that call
    ASSERT_EQ(sendTo("dup", "two"), 0);
    ASSERT_TRUE(second.read(&got));
    EXPECT_EQ(got.command(), "two");

    EXPECT_TRUE(second.finish().ok());
    EXPECT_EQ(sendTo("dup", "three"), 1);
}

// Two streams of one name (a panel started twice, or restarting while its old
// stream closes): each heartbeat is answered on the stream that sent it, and
// the name's messages still go to the later stream.
TEST_F(ServerTest, AHeartbeatIsAnsweredOnTheStreamThatSentIt) {
    IpcTestClient first(port_, false, std::chrono::seconds(10));  // an unanswered read fails, not hangs
    IpcTestClient second(port_);
    ASSERT_TRUE(first.loginAndSync("twice"));
    ASSERT_TRUE(second.loginAndSync("twice"));

    Ime::ImeParam got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(first.heartbeat("twice"));
        ASSERT_TRUE(first.read(&got)) << "heartbeat " << i;
        EXPECT_EQ(got.command(), "heartbeat");
    }
    ASSERT_EQ(sendTo("twice", "one"), 0);
    ASSERT_TRUE(second.read(&got));
    EXPECT_EQ(got.command(), "one");  // no answer of the first's heartbeats came before it
    EXPECT_TRUE(first.finish().ok());
    EXPECT_TRUE(second.finish().ok());
}

TEST_F(ServerTest, ClosingAStreamRemovesEveryNameItLoggedInUnder) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("n1"));
    ASSERT_TRUE(client.loginAndSync("n2"));
    EXPECT_EQ(sendTo("n1", "a"), 0);
    EXPECT_EQ(sendTo("n2", "b"), 0);
    EXPECT_TRUE(client.finish().ok());
    EXPECT_EQ(sendTo("n1", "a"), 1);
    EXPECT_EQ(sendTo("n2", "b"), 1);
}

// The module's log opens once per process, in the HOME of that moment: one of
// the program's own, as a test's HOME goes with its test.
std::string moduleLogFile() {
    static testsupport::TempDir home;
    static const std::string file = [] {
        testsupport::ScopedEnv env("HOME", home.path().c_str());
        dongleLibLogInit();
        return home.path() + "/.cache/tavrin/ime/fcitx-kestime.log";
    }();
    return file;
}

TEST_F(ServerTest, TheLogCarriesTheLengthOfTypedTextNotTheText) {
    const size_t before = testsupport::readFile(moduleLogFile()).size();
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("symbolpad"));
    ASSERT_TRUE(client.send("symbolpad", "commit", {{"str", "TypedSecret"}}));
    ASSERT_TRUE(dispatcher_->waitFor(1));  // the length is logged before the message is queued
    const std::string log = testsupport::readFile(moduleLogFile()).substr(before);
    EXPECT_NE(log.find("RouteGuideImpl::createRec | str length:11"), std::string::npos);
    EXPECT_EQ(log.find("TypedSecret"), std::string::npos);
    client.finish();
}

TEST_F(ServerTest, SendToUnknownNameReturnsOneAndKeepsTheBody) {
    ImeParamsBody body("nobody", "imeSelect", {{"select", "true"}}, "d", false, 3, "x", false);
    EXPECT_EQ(server_->AsyncSendData(body), 1);
    EXPECT_EQ(body.clientname, "nobody");
    EXPECT_EQ(body.params.at("select"), "true");
    EXPECT_EQ(body.data, "d");
}

TEST_F(ServerTest, CommandWithoutLoginReachesTheCallbackButItsReplyIsDropped) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.send("ghost", "commit", {{"str", "x"}}));
    ASSERT_TRUE(dispatcher_->waitFor(1));
    const auto got = dispatcher_->received().at(0);
    EXPECT_EQ(got.body.clientname, "ghost");
    EXPECT_EQ(got.echoResult, 1);
    client.finish();
}

TEST_F(ServerTest, ACallbackExceptionDoesNotStopDispatching) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("symbolpad"));
    const int threads = 64;  // more than any pool: every thread throws at least once
    for (int i = 0; i < threads; ++i) ASSERT_TRUE(client.send("symbolpad", ipctest::kCmdThrow));
    ASSERT_TRUE(client.send("symbolpad", "after"));
    ASSERT_TRUE(dispatcher_->waitFor(threads + 1));
    int echoes = 0;
    Ime::ImeParam got;
    while (echoes < threads + 1 && client.read(&got)) ++echoes;
    EXPECT_EQ(echoes, threads + 1);
    client.finish();
}

TEST_F(ServerTest, OutgoingInvalidUtf8IsRepairedAndTheStreamLives) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("u8"));
    ImeParamsBody body("u8", "note\xFF", {{"str", "a\xC3"}}, "\xFF", true, 0, "\xFE", false);
    ASSERT_EQ(server_->AsyncSendData(body), 0);
    Ime::ImeParam got;
    ASSERT_TRUE(client.read(&got));
    EXPECT_EQ(got.command(), "note\xEF\xBF\xBD");
    EXPECT_EQ(got.params().at("str"), "a\xEF\xBF\xBD");
    EXPECT_EQ(got.data(), "\xFF");
    EXPECT_EQ(got.errstr(), "\xEF\xBF\xBD");
    ASSERT_TRUE(client.heartbeat("u8"));
    ASSERT_TRUE(client.read(&got));
    EXPECT_EQ(got.command(), "heartbeat");
    client.finish();
}

TEST_F(ServerTest, IncomingInvalidUtf8EndsTheStreamUndelivered) {
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("bad8"));
    // The client runtime only complains and sends it; the server cannot parse it.
    ASSERT_TRUE(client.send("bad8", "commit", {{"str", "a\xFF"}}));
    client.finish();  // returns once the server has ended the call
    EXPECT_EQ(sendTo("bad8", "late"), 1);
    EXPECT_TRUE(dispatcher_->received().empty());
}

TEST_F(ServerTest, AClientThatNeverReadsDoesNotDelayOthers) {
    IpcTestClient slow(port_, /*readWindowLimited=*/true);
    ASSERT_TRUE(slow.loginAndSync("slow"));
    // Far more than the slow client's receive window: its writes stall.
    const std::string big(1 << 20, 'x');
    for (int i = 0; i < 12; ++i) {
        ImeParamsBody body("slow", "flood", {}, big, false, 0, "", false);
        ASSERT_EQ(server_->AsyncSendData(body), 0);
    }
    IpcTestClient fast(port_, false, std::chrono::seconds(30));
    ASSERT_TRUE(fast.loginAndSync("fast"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(fast.send("fast", "ping"));
        Ime::ImeParam got;
        ASSERT_TRUE(fast.read(&got)) << "reply " << i << " never came";
        EXPECT_EQ(got.command(), "ping");
    }
    EXPECT_TRUE(fast.finish().ok());
    // The slow client half-closes without reading: the server must still end
    // the call (cancelling the stuck write) rather than hold its thread forever.
    slow.writesDone();
    EXPECT_TRUE(waitUntil([] { return ImeGrpcSvrRstMgr::instance()->activeStreams() == 0; }));
    EXPECT_EQ(sendTo("slow", "late"), 1);
    slow.cancel();
}

// A panel that reads nothing holds its replies in the server: their bytes are
// bounded, not only their number.
TEST_F(ServerTest, TheBacklogOfAClientThatNeverReadsIsBoundedInBytes) {
    IpcTestClient slow(port_, /*readWindowLimited=*/true);
    ASSERT_TRUE(slow.loginAndSync("slow"));
    IpcTestClient fast(port_);
    ASSERT_TRUE(fast.loginAndSync("fast"));
    const std::string big(1 << 20, 'x');
    const size_t count = 2 * ImeGrpcSvrRstMgr::kMaxOutgoingPerStream / big.size();
    for (size_t i = 0; i < count; ++i) {
        ImeParamsBody body("slow", "flood", {}, big, false, 0, "", false);
        server_->AsyncSendData(body);
    }
    // One sender posts in order: once "fast" has its marker, every flood message
    // has been queued on the slow stream or refused.
    ASSERT_EQ(sendTo("fast", "marker"), 0);
    Ime::ImeParam got;
    ASSERT_TRUE(fast.read(&got));
    EXPECT_EQ(got.command(), "marker");
    const size_t queued = ImeGrpcSvrRstMgr::instance()->queuedFor("slow");
    EXPECT_GT(queued, 0u);
    EXPECT_LE(queued, ImeGrpcSvrRstMgr::kMaxOutgoingPerStream);
    EXPECT_TRUE(fast.finish().ok());
    slow.cancel();
}

// Many panels that never read, each within its own share, together pass the
// bound of all replies: the stream holding the most is ended and its backlog
// dropped at once, the others and a reading panel go on.
TEST_F(ServerTest, PastTheTotalTheStreamHoldingTheMostIsEnded) {
    const std::string big(1 << 20, 'x');
    auto flood = [&](const std::string& name, size_t messages) {
        for (size_t i = 0; i < messages; ++i) {
            ImeParamsBody body(name, "flood", {}, big, false, 0, "", false);
            server_->AsyncSendData(body);
        }
    };
    const size_t perStream = ImeGrpcSvrRstMgr::kMaxOutgoingPerStream / big.size();
    const size_t third = ImeGrpcSvrRstMgr::kMaxOutgoing / big.size() / 3;
    std::vector<std::unique_ptr<IpcTestClient>> slow;
    for (const char* name : {"most", "some", "late"}) {
        slow.emplace_back(new IpcTestClient(port_, /*readWindowLimited=*/true));
        ASSERT_TRUE(slow.back()->loginAndSync(name));
    }
    IpcTestClient fast(port_);
    ASSERT_TRUE(fast.loginAndSync("fast"));

    flood("most", perStream + 4);  // fills its own share
    flood("some", third);
    flood("late", third);  // passes the total: "most" holds the most
    StreamBudget& outgoing = ImeGrpcSvrRstMgr::instance()->outgoing();
    EXPECT_LE(outgoing.peak(), ImeGrpcSvrRstMgr::kMaxOutgoing);
    EXPECT_EQ(sendTo("most", "after"), 1) << "the stream holding the most takes nothing more";
    EXPECT_EQ(sendTo("some", "after"), 0);
    EXPECT_EQ(sendTo("late", "after"), 0);
    // What is left is what the other two hold.
    const size_t others = 2 * third * (big.size() + 4096);
    EXPECT_TRUE(waitUntil([&] { return outgoing.total() <= others; })) << "its backlog is given back";

    ASSERT_TRUE(fast.send("fast", "ping"));
    Ime::ImeParam got;
    ASSERT_TRUE(fast.read(&got));
    EXPECT_EQ(got.command(), "ping");
    EXPECT_TRUE(fast.finish().ok());
    for (auto& client : slow) client->cancel();
    EXPECT_TRUE(waitUntil([&] { return outgoing.total() == 0; }))
        << "every byte back once the panels are gone";
}

// The way in is bounded too: while the dispatch threads are busy, received
// messages wait in the panels' streams, not in the server, and none is lost.
TEST_F(ServerTest, ReceivedMessagesWaitingForTheDispatchersAreBoundedAndKept) {
    const std::string big(1 << 20, 'x');
    const int streams = 6;
    const int perStream = static_cast<int>(ImeGrpcSvrRstMgr::kMaxIncoming / big.size() / 4);
    dispatcher_->hold();
    std::atomic<int> failures{0};
    std::vector<std::thread> senders;
    std::vector<std::unique_ptr<IpcTestClient>> clients;
    for (int c = 0; c < streams; ++c) clients.emplace_back(new IpcTestClient(port_));
    for (int c = 0; c < streams; ++c) {
        // Not logged in: the echoes have nowhere to go and are dropped.
        senders.emplace_back([&, c] {
            for (int i = 0; i < perStream; ++i) {
                if (!clients[c]->send("bulk" + std::to_string(c), "bulk", {}, big)) ++failures;
            }
        });
    }
    StreamBudget& incoming = ImeGrpcSvrRstMgr::instance()->incoming();
    EXPECT_TRUE(
        waitUntil([&] { return incoming.total() + 2 * big.size() > ImeGrpcSvrRstMgr::kMaxIncoming; }));
    EXPECT_TRUE(dispatcher_->received().empty());
    dispatcher_->release();
    for (auto& t : senders) t.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_TRUE(dispatcher_->waitFor(streams * perStream));
    EXPECT_LE(incoming.peak(), ImeGrpcSvrRstMgr::kMaxIncoming);
    for (auto& client : clients) client->finishWithoutReading();
    EXPECT_TRUE(waitUntil([&] { return incoming.total() == 0; }));
}

// Idle panel streams, however many a crashing and restarting panel leaves, do not
// keep a new panel from being served; streams stay bounded per name and in all.
TEST_F(ServerTest, IdleStreamsDoNotRefuseANewPanel) {
    const std::chrono::seconds bound(20);  // a refused panel fails instead of hanging
    std::vector<std::unique_ptr<IpcTestClient>> idle;
    for (int i = 0; i < 24; ++i) {
        idle.emplace_back(new IpcTestClient(port_, false, bound));
        ASSERT_TRUE(idle.back()->loginAndSync("panel" + std::to_string(i))) << "stream " << i;
    }
    for (int i = 0; i < 24; ++i) {
        idle.emplace_back(new IpcTestClient(port_, false, bound));
        ASSERT_TRUE(idle.back()->loginAndSync("restarting")) << "restart " << i;
    }
    // Older streams of one name beyond its bound are ended by the server.
    EXPECT_TRUE(waitUntil([] {
        return ImeGrpcSvrRstMgr::instance()->activeStreams() == 24 + RouteGuideImpl::kMaxStreamsPerName;
    }));
    // Streams that never log in: the oldest make room for new ones at the cap.
    for (int i = 0; i < RouteGuideImpl::kMaxStreams; ++i) {
        idle.emplace_back(new IpcTestClient(port_, false, bound));
        ASSERT_TRUE(idle.back()->heartbeat("anonymous"));
    }
    EXPECT_TRUE(waitUntil(
        [] { return ImeGrpcSvrRstMgr::instance()->activeStreams() == RouteGuideImpl::kMaxStreams; }));

    IpcTestClient fresh(port_, false, bound);
    ASSERT_TRUE(fresh.loginAndSync("fresh"));
    ASSERT_TRUE(fresh.send("fresh", "ping"));
    Ime::ImeParam got;
    ASSERT_TRUE(fresh.read(&got));
    EXPECT_EQ(got.command(), "ping");
    EXPECT_TRUE(waitUntil(
        [] { return ImeGrpcSvrRstMgr::instance()->activeStreams() <= RouteGuideImpl::kMaxStreams; }));
    EXPECT_TRUE(fresh.finish().ok());
    for (auto& client : idle) client->cancel();
}

// Threads that send to a panel and end, as gRPC's server threads come and go
// with the panels' connections, leave nothing behind in the server.
TEST_F(ServerTest, ThreadsThatSendAndEndLeaveNothingBehind) {
    IpcTestClient panel(port_);
    ASSERT_TRUE(panel.loginAndSync("listener"));
    // Each thread on a stack of its own: a new thread on the stack of an ended
    // one would pass for it.
    const size_t stackSize = 256u << 10;
    std::vector<void*> stacks;
    auto sendFromNewThreads = [&](int threads) {
        for (int i = 0; i < threads; ++i) {
            void* stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
            ASSERT_NE(stack, MAP_FAILED);
            stacks.push_back(stack);
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstack(&attr, stack, stackSize);
            pthread_t thread;
            const auto send = [](void*) -> void* {
                ImeParamsBody body("listener", "ping", {}, "", false, 0, "", false);
                GrpcServer::GetImeGrpcServerMgrI()->AsyncSendData(body);
                return nullptr;
            };
            ASSERT_EQ(pthread_create(&thread, &attr, send, nullptr), 0);
            pthread_join(thread, nullptr);
            pthread_attr_destroy(&attr);
        }
        Ime::ImeParam got;
        for (int i = 0; i < threads; ++i) ASSERT_TRUE(panel.read(&got));
    };
    sendFromNewThreads(50);
    const size_t before = mallinfo2().uordblks;
    sendFromNewThreads(600);
    const size_t after = mallinfo2().uordblks;
    // Before, each thread left a producer of the sender's queue of about 3 KB.
    EXPECT_LT(after, before + (512u << 10)) << "grew by " << (after - before) << " bytes";
    EXPECT_TRUE(panel.finish().ok());
    for (void* stack : stacks) munmap(stack, stackSize);
}

TEST_F(ServerTest, FourClientsThousandMessagesEachDeliveredOnce) {
    const int clients = 4;
    const int perClient = 1000;
    std::atomic<int> failures{0};
    std::vector<std::set<std::string>> echoed(clients);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            const std::string name = "client" + std::to_string(c);
            IpcTestClient client(port_);
            // A client that fails says how its call ended: refused by the
            // server, or the connection lost.
            if (!client.loginAndSync(name)) {
                ++failures;
                const grpc::Status status = client.status();
                ADD_FAILURE() << name << " not served: " << status.error_code() << " "
                              << status.error_message();
                return;
            }
            std::thread reader([&] {
                Ime::ImeParam got;
                for (int i = 0; i < perClient && client.read(&got); ++i) {
                    echoed[c].insert(got.params().at("seq"));
                }
            });
            int sent = 0;
            while (sent < perClient && client.send(name, "seq", {{"seq", std::to_string(sent)}})) ++sent;
            reader.join();
            const grpc::Status status = client.finish();
            if (sent < perClient) {
                ++failures;
                ADD_FAILURE() << name << " sent " << sent << " messages, the call ended with "
                              << status.error_code() << " " << status.error_message();
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);

    ASSERT_TRUE(dispatcher_->waitFor(clients * perClient));
    std::set<std::string> seen;
    for (const auto& r : dispatcher_->received()) {
        EXPECT_TRUE(seen.insert(r.body.clientname + "/" + r.body.params.at("seq")).second);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(clients * perClient));
    for (int c = 0; c < clients; ++c) EXPECT_EQ(echoed[c].size(), static_cast<size_t>(perClient));
}

struct PeerUidCase {
    const char* name;
    uid_t uid;
    const char* via;   // the probe's source address ("network"), or none
    int expectedExit;  // of the probe: 0 refused, 1 answered
};

void PrintTo(const PeerUidCase& c, std::ostream* os) { *os << c.name; }

class PeerUid : public ServerTest, public ::testing::WithParamInterface<PeerUidCase> {};

// The probe runs as a separate program (fork, drop to the uid, exec): a forked
// copy of this multi-threaded gRPC process could not use gRPC itself.
TEST_P(PeerUid, OnlyOurOwnUserIsServed) {
    if (geteuid() != 0 && GetParam().uid != geteuid()) GTEST_SKIP() << "needs root to switch uid";
    const uid_t uid = GetParam().uid == 0 ? geteuid() : GetParam().uid;
    const std::string port = std::to_string(port_);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (uid != geteuid()) {
            if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(10);
        }
        if (GetParam().via) {
            execl(IPC_TESTCLIENT, IPC_TESTCLIENT, "--probe", "--port", port.c_str(), "--via", GetParam().via,
                  "intruder", static_cast<char*>(nullptr));
        } else {
            execl(IPC_TESTCLIENT, IPC_TESTCLIENT, "--probe", "--port", port.c_str(), "intruder",
                  static_cast<char*>(nullptr));
        }
        _exit(11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no network address on this machine";
    EXPECT_EQ(WEXITSTATUS(status), GetParam().expectedExit);
    if (GetParam().expectedExit == 0) {
        for (const auto& r : dispatcher_->received()) EXPECT_NE(r.body.clientname, "intruder");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PeerUid,
                         ::testing::Values(PeerUidCase{"sameUser", 0, nullptr, 1},
                                           PeerUidCase{"nobody", 65534, nullptr, 0},
                                           // Another user's socket bound to the machine's network
                                           // address at the server's own port.
                                           PeerUidCase{"nobodyAtTheServersPort", 65534, "network", 0},
                                           // Only a loopback client is ever served.
                                           PeerUidCase{"sameUserFromTheNetworkAddress", 0, "network", 0}),
                         [](const ::testing::TestParamInfo<PeerUidCase>& info) { return info.param.name; });

TEST_F(ServerTest, DestroyJoinsTheDispatchersAndInitalizeRestartsThem) {
    EXPECT_EQ(server_->destroy(), 0);
    EXPECT_EQ(server_->initalize(), 0);
    IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync("again"));
    ASSERT_TRUE(client.send("again", "ping"));
    Ime::ImeParam got;
    ASSERT_TRUE(client.read(&got));
    EXPECT_EQ(got.command(), "ping");
    client.finish();
}

// The listening socket stops listening (as when descriptors ran out or the
// kernel dropped it): the server listens again where the panels look.
TEST_F(ServerTest, AFailedListenerListensAgainWherePanelsLook) {
    ASSERT_EQ(shutdown(ImeGrpcSvrRstMgr::instance()->listener().listeningFd(), SHUT_RD), 0);
    EXPECT_TRUE(waitUntil([] {
        IpcTestClient client(ImeConfMgr::instance().loadLocalPort(), false, std::chrono::seconds(5));
        const bool served = client.loginAndSync("after");
        client.cancel();
        return served;
    }));
}

// The module starts on a full config folder: the port file keeps the last
// session's port, and the port is published once there is room, with no
// further call, so a panel that reads the file then reaches the server.
TEST_F(ServerTest, APortNotPublishedOnAFullDiskLandsOnceThereIsRoom) {
    const std::string folder = home_.path() + "/.config/tavrin";
    const std::string stale = "[ServerPort]\nport=1111\n";
    testsupport::writeFile(folder + "/server.ini", stale);
    testsupport::FullDisk disk(folder, 0);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    EXPECT_EQ(server_->initalize(), -1);
    EXPECT_EQ(testsupport::readFile(folder + "/server.ini"), stale) << "the old file is left whole";
    disk.freeRoom();
    EXPECT_TRUE(waitUntil([this] { return ImeConfMgr::instance().loadLocalPort() == port_; }));
    IpcTestClient client(ImeConfMgr::instance().loadLocalPort());
    ASSERT_TRUE(client.loginAndSync("after room"));
    client.finish();
}

TEST(ServerStart, FailsWhenThePortCannotBePublished) {
    {
        testsupport::TempDir home;
        testsupport::writeFile(home.file("file"), "x");
        testsupport::ScopedEnv env("HOME", home.file("file").c_str());
        EXPECT_EQ(GrpcServer::GetImeGrpcServerMgrI()->initalize(), -1);
    }
    // Published where it can be: its retries never reach the HOME this process came with.
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    EXPECT_EQ(GrpcServer::GetImeGrpcServerMgrI()->initalize(), 0);
}

}  // namespace
