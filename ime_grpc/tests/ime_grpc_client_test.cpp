// The panel IPC client library against the real server: in-process with a
// recording, echoing dispatcher, and as the separate test server program for
// restarts. Deadlines are generous; nothing is timed.
//
// Each test has a client object of its own, as a program has one: the
// library's threads run until their object goes, and the process's object
// never goes before the process ends. The in-process server is the process's
// one object, given a dispatcher of its own by each test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "client_test_listener.h"
#include "imeconfmgr.h"
#include "imegrpcclientmgr.h"
#include "imegrpcsvrrstmgr.h"
#include "listenercheck.h"
#include "recording_dispatcher.h"
#include "test_support.h"

namespace {

using ipctest::Heard;
using ipctest::RecordingListener;

// Polls `done` until it holds or the deadline passes.
bool eventually(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ImeParamsBody makeBody(const std::string& name, const std::string& command, bool response = false,
                       const ImeGrpcParam& params = ImeGrpcParam(), const std::string& data = "",
                       int errcode = 0) {
    return ImeParamsBody(name, command, params, data, response, errcode, "", false);
}

// Copies, so that the result outlives the snapshot it was found in.
std::optional<Heard> findHeard(const std::vector<Heard>& heard, const std::string& command) {
    for (const auto& h : heard) {
        if (h.body.command == command) return h;
    }
    return std::nullopt;
}

std::optional<ipctest::Received> findReceived(const std::vector<ipctest::Received>& received,
                                              const std::string& command) {
    for (const auto& r : received) {
        if (r.body.command == command) return r;
    }
    return std::nullopt;
}

// The dispatcher records a message after it has sent the echo, so the echo
// can come back first: waits until the message is on record.
std::optional<ipctest::Received> receivedEventually(ipctest::RecordingDispatcher* dispatcher,
                                                    const std::string& command) {
    std::optional<ipctest::Received> found;
    eventually([&] { return (found = findReceived(dispatcher->received(), command)).has_value(); });
    return found;
}

// The server of this process under the current HOME, with a dispatcher of its
// own that echoes every message.
ipctest::RecordingDispatcher* startServer() {
    auto* dispatcher = ipctest::installFreshDispatcher();
    auto* server = GrpcServer::GetImeGrpcServerMgrI();
    server->setServerFlag("kestime");
    EXPECT_EQ(0, server->initalize());
    return dispatcher;
}

class ClientWithServer : public testing::Test {
protected:
    void SetUp() override {
        // The streams of earlier tests' clients may still be closing in the server.
        ASSERT_TRUE(eventually([] { return ImeGrpcSvrRstMgr::instance()->activeStreams() == 0; }));
        dispatcher_ = startServer();
        client_->GlobalInitalizeGrpc();
        client_->GlobalInitalizeGrpc();  // a second call starts nothing more
        client_->NewGrpcClient(kName);
        client_->setNotify(&listener_);
    }

    // Sends `command` and waits for its echo.
    bool roundTrip(const std::string& command) {
        ImeParamsBody body = makeBody(kName, command);
        return client_->AsyncSendData(body) == 0 && listener_.waitForCommand(command);
    }

    static constexpr const char* kName = "symbolpad";
    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"HOME", home_.path().c_str()};
    ipctest::RecordingDispatcher* dispatcher_ = nullptr;
    // Before the client: its threads call the listeners until it is gone.
    RecordingListener listener_;
    RecordingListener second_;
    ImeGrpcClientMgr mgr_;
    GrpcClient::ImeGrpcClientMgrI* client_ = &mgr_;
};

struct RouteCase {
    const char* command;
    bool response;
    const char* clientSlot;  // where the echo lands in this program
    const char* serverSlot;  // where the module got the message
};

TEST_F(ClientWithServer, RoutesMessagesByTheirResponseFlag) {
    const RouteCase cases[] = {
        {"commit", false, "onNotify", ipctest::kSlotNotify},
        {"addRes", true, "onResponse", ipctest::kSlotResponse},
        {"imeSelect", true, "onResponse", ipctest::kSlotResponse},
        {"process", false, "onNotify", ipctest::kSlotNotify},
    };
    for (const auto& c : cases) {
        ImeParamsBody body = makeBody(kName, c.command, c.response);
        ASSERT_EQ(0, client_->AsyncSendData(body));
    }
    ASSERT_TRUE(listener_.waitUntil([&](const std::vector<Heard>& h) { return h.size() >= 4; }));
    const auto heard = listener_.heard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto h = findHeard(heard, c.command);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(c.clientSlot, h->slot);
        EXPECT_EQ(c.serverSlot, h->body.errstr);
        EXPECT_EQ("kestime", h->body.clientname);
        EXPECT_FALSE(h->body.flag);
        const auto r = receivedEventually(dispatcher_, c.command);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(kName, r->body.clientname);
        EXPECT_EQ(0, r->echoResult);  // the stream was filed under the name: login came first
    }
}

TEST_F(ClientWithServer, CarriesParamsAndBinaryDataUnchanged) {
    const std::string data("a\0b\xff\x01", 5);
    const ImeGrpcParam params{{"str", "\xe4\xbd\xa0"}, {"empty", ""}};
    ImeParamsBody body = makeBody(kName, "fakekey", false, params, data, -1);
    ASSERT_EQ(0, client_->AsyncSendData(body));
    body.data = "changed by the caller at once";  // the library keeps its own copy
    ASSERT_TRUE(listener_.waitForCommand("fakekey"));
    const auto h = findHeard(listener_.heard(), "fakekey");
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(data, h->body.data);
    EXPECT_EQ(params, h->body.params);
    EXPECT_EQ(-1, h->body.errcode);
}

TEST_F(ClientWithServer, EmptyParamsArriveAsAnEmptyMap) {
    ASSERT_TRUE(roundTrip("wordAssociation"));
    const auto h = findHeard(listener_.heard(), "wordAssociation");
    ASSERT_TRUE(h.has_value());
    EXPECT_TRUE(h->body.params.empty());
    EXPECT_TRUE(h->body.data.empty());
}

TEST_F(ClientWithServer, InvalidUtf8IsRepairedAndTheStreamSurvives) {
    ImeParamsBody body = makeBody(kName, "commit", false, {{"str", "x\xff"}});
    ASSERT_EQ(0, client_->AsyncSendData(body));
    ASSERT_TRUE(roundTrip("after"));
    const auto r = receivedEventually(dispatcher_, "commit");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ("x\xEF\xBF\xBD", r->body.params.at("str"));
}

TEST_F(ClientWithServer, HeartbeatAnswersReachNoListener) {
    ASSERT_TRUE(roundTrip("first"));
    ImeParamsBody heartbeat = makeBody(kName, "heartbeat");
    ASSERT_EQ(0, client_->AsyncSendData(heartbeat));
    ASSERT_TRUE(roundTrip("marker"));
    EXPECT_EQ(0u, RecordingListener::countOf(listener_.heard(), "heartbeat"));
    EXPECT_FALSE(findReceived(dispatcher_->received(), "heartbeat").has_value());
}

TEST_F(ClientWithServer, MessageForAnUnregisteredNameIsDropped) {
    ImeParamsBody ghost = makeBody("ghost", "commit");
    EXPECT_EQ(0, client_->AsyncSendData(ghost));
    ASSERT_TRUE(roundTrip("marker"));
    for (const auto& r : dispatcher_->received()) EXPECT_NE("ghost", r.body.clientname);
}

TEST_F(ClientWithServer, OneConnectionPerNameAndEveryListenerHearsAll) {
    client_->NewGrpcClient(kName);  // a second part of the program registers the same name
    client_->setNotify(&second_);
    client_->setNotify(&second_);  // registered twice: called twice
    ASSERT_TRUE(roundTrip("commit"));
    ASSERT_TRUE(second_.waitForCommand("commit", 2));
    EXPECT_EQ(1u, RecordingListener::countOf(listener_.heard(), "commit"));
    EXPECT_EQ(1, ImeGrpcSvrRstMgr::instance()->activeStreams());
}

TEST_F(ClientWithServer, RemoveGrpcClientClosesTheStreamAndANewOneReconnects) {
    ASSERT_TRUE(roundTrip("before"));
    client_->RemoveGrpcClient("");  // ignored
    EXPECT_TRUE(mgr_.isConnected(kName));
    client_->RemoveGrpcClient(kName);
    EXPECT_FALSE(mgr_.isConnected(kName));
    EXPECT_TRUE(eventually([] { return ImeGrpcSvrRstMgr::instance()->activeStreams() == 0; }));

    // The sender takes messages in order: once a later message of another name
    // has gone out, the one for the removed name has been dealt with.
    client_->NewGrpcClient("SpecificHwr");
    ImeParamsBody dropped = makeBody(kName, "dropped");
    EXPECT_EQ(0, client_->AsyncSendData(dropped));
    ImeParamsBody other = makeBody("SpecificHwr", "other");
    EXPECT_EQ(0, client_->AsyncSendData(other));
    ASSERT_TRUE(listener_.waitForCommand("other"));
    client_->NewGrpcClient(kName);
    ASSERT_TRUE(roundTrip("after"));
    EXPECT_FALSE(findReceived(dispatcher_->received(), "dropped").has_value());
}

// A panel started before the module: its messages wait and go out after "login".
TEST(ClientBeforeServer, QueuedMessagesGoOutOnceTheModuleRuns) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    RecordingListener listener;
    ImeGrpcClientMgr client;  // after the listener, which its threads call
    // Registered first: a message for a name that is not registered when the
    // sender takes it is dropped.
    client.NewGrpcClient("SpecificHwr");
    client.setNotify(&listener);
    ImeParamsBody early = makeBody("SpecificHwr", "beforeInit");
    ASSERT_EQ(0, client.AsyncSendData(early));  // before the threads even run
    client.GlobalInitalizeGrpc();
    ImeParamsBody waiting = makeBody("SpecificHwr", "beforeServer");
    ASSERT_EQ(0, client.AsyncSendData(waiting));
    EXPECT_FALSE(client.isConnected("SpecificHwr"));

    ipctest::RecordingDispatcher* dispatcher = startServer();
    ASSERT_TRUE(listener.waitForCommand("beforeInit"));
    ASSERT_TRUE(listener.waitForCommand("beforeServer"));
    for (const char* command : {"beforeInit", "beforeServer"}) {
        const auto r = receivedEventually(dispatcher, command);
        ASSERT_TRUE(r.has_value()) << command;
        EXPECT_EQ(0, r->echoResult) << command;  // "login" reached the module first
    }
}

TEST(ClientListener, OnlyListenersOfThisUserAreAccepted) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    startServer();
    const int port = ImeConfMgr::instance().loadLocalPort();
    ASSERT_GT(port, 0);
    procnet::Endpoint target;
    ASSERT_TRUE(procnet::makeEndpoint("127.0.0.1", port, &target));
    EXPECT_TRUE(isListenerOurs(target));

    // A port nobody listens on.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t len = sizeof(addr);
    ASSERT_EQ(0, ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len));
    ::close(fd);
    target.port = ntohs(addr.sin_port);
    EXPECT_FALSE(isListenerOurs(target));
}

// Socket-table rows (the kernel's text) around a panel that connects to
// 127.0.0.1:40000 (9C40) as uid 1000.
std::string listenRow(const char* local, int uid, const char* state = "0A") {
    return std::string("   0: ") + local + " 00000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) + "        0 1 1 0\n";
}

const std::string kOurs = listenRow("0100007F:9C40", 1000);
const char kV6Loopback[] = "00000000000000000000000001000000:9C40";

struct ListenerCase {
    const char* name;
    std::string rows;
    bool served;
};

void PrintTo(const ListenerCase& c, std::ostream* os) { *os << c.name; }

class ListenerAtTheEndpoint : public testing::TestWithParam<ListenerCase> {};

TEST_P(ListenerAtTheEndpoint, OnlyTheSocketTheConnectionReachesDecides) {
    const ListenerCase& c = GetParam();
    procnet::Endpoint target;
    ASSERT_TRUE(procnet::makeEndpoint("127.0.0.1", 40000, &target));
    EXPECT_EQ(c.served, listenercheck::isServedBy(procnet::parseTcpTable(c.rows), target, 1000));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenerAtTheEndpoint,
    testing::Values(
        ListenerCase{"ours_at_the_address", kOurs, true}, ListenerCase{"nothing_listening", "", false},
        ListenerCase{"another_user_took_the_address", listenRow("0100007F:9C40", 1001), false},
        ListenerCase{"another_user_on_v6_loopback_beside_ours", kOurs + listenRow(kV6Loopback, 1001), true},
        ListenerCase{"another_user_on_127_0_0_2_beside_ours", kOurs + listenRow("0200007F:9C40", 1001), true},
        ListenerCase{"another_user_on_the_wildcard_beside_ours", kOurs + listenRow("00000000:9C40", 1001),
                     true},
        ListenerCase{"another_user_on_the_wildcard_alone", listenRow("00000000:9C40", 1001), false},
        ListenerCase{"another_user_dual_stack_alone",
                     listenRow("00000000000000000000000000000000:9C40", 1001), false},
        ListenerCase{"ours_on_the_wildcard", listenRow("00000000:9C40", 1000), true},
        ListenerCase{"ours_v4_mapped", listenRow("0000000000000000FFFF00000100007F:9C40", 1000), true},
        ListenerCase{"only_another_users_v6_loopback", listenRow(kV6Loopback, 1001), false},
        ListenerCase{"a_connected_socket_is_no_listener", listenRow("0100007F:9C40", 1000, "01"), false},
        ListenerCase{"ours_on_another_port", listenRow("0100007F:9C41", 1000), false}),
    [](const testing::TestParamInfo<ListenerCase>& info) { return std::string(info.param.name); });

struct StaleCase {
    const char* name;
    bool connected;
    long sinceStart;
    long writeFor;  // 0: no write in progress
    bool expected;
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class ConnectionLiveness : public testing::TestWithParam<StaleCase> {};

TEST_P(ConnectionLiveness, DecidesWhenToRebuild) {
    const StaleCase& c = GetParam();
    const long now = 10000000000L;
    const long writeStart = c.writeFor ? now - c.writeFor : 0;
    EXPECT_EQ(c.expected, ImeGrpcClientMgr::needsReconnect(c.connected, now - c.sinceStart, writeStart, now));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionLiveness,
                         testing::Values(StaleCase{"not_connected", false, 0, 0, true},
                                         StaleCase{"fresh", true, 0, 0, false},
                                         StaleCase{"exactly_the_limit", true, 5000000, 0, false},
                                         StaleCase{"one_ms_past", true, 5000001, 0, true},
                                         StaleCase{"short_write", true, 10, 10000, false},
                                         StaleCase{"stalled_write", true, 10, 10001, true}),
                         [](const testing::TestParamInfo<StaleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ClientQueue, RefusesMessagesBeyondTheLimit) {
    ImeGrpcClientMgr mgr;  // never started: nothing leaves the queue
    ImeParamsBody body = makeBody("symbolpad", "commit");
    for (size_t i = 0; i < ImeGrpcClientMgr::kMaxPending; ++i) ASSERT_EQ(0, mgr.AsyncSendData(body));
    EXPECT_EQ(-1, mgr.AsyncSendData(body));
}

// The test server program as a module that can be killed and started again.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& outPath) : outPath_(outPath) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        // Opened before fork: the child of a threaded process may only exec.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[0], 0);
            if (out >= 0) ::dup2(out, 1);
            ::execl(IPC_TESTSERVER, IPC_TESTSERVER, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (out >= 0) ::close(out);
        ::close(fds[0]);
        stdin_ = fds[1];
    }
    ~ServerProcess() { kill(); }

    // True once the server has published its port.
    bool waitReady() {
        return eventually([&] { return testsupport::readFile(outPath_).find("port ") != std::string::npos; });
    }
    // Ends the server abruptly, as a crashed module would.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(stdin_);
        pid_ = -1;
    }

private:
    std::string outPath_;
    pid_t pid_ = -1;
    int stdin_ = -1;
};

TEST(ClientReconnect, FollowsARestartedModuleToItsNewPort) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    RecordingListener listener;
    ImeGrpcClientMgr client;  // after the listener, which its threads call
    client.GlobalInitalizeGrpc();
    client.NewGrpcClient("SpecificThesaurus");
    client.setNotify(&listener);

    ServerProcess first(home.file("first.out"));
    ASSERT_TRUE(first.waitReady());
    ImeParamsBody one = makeBody("SpecificThesaurus", "addRes", true);
    ASSERT_EQ(0, client.AsyncSendData(one));
    ASSERT_TRUE(listener.waitForCommand("addRes"));

    first.kill();
    ASSERT_TRUE(eventually([&] { return !client.isConnected("SpecificThesaurus"); }));
    ImeParamsBody two = makeBody("SpecificThesaurus", "delRes", true);
    ASSERT_EQ(0, client.AsyncSendData(two));  // waits for the next module

    ServerProcess second(home.file("second.out"));
    ASSERT_TRUE(second.waitReady());
    ASSERT_TRUE(listener.waitForCommand("delRes"));
    const auto h = findHeard(listener.heard(), "delRes");
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ("onResponse", h->slot);
    // The test server may answer before its own line reaches the file.
    EXPECT_TRUE(eventually([&] {
        return testsupport::readFile(home.file("second.out")).find("command=delRes") != std::string::npos;
    }));
}

}  // namespace
