// The dispatcher between a real panel IPC server and a real gRPC client: what
// it answers, and what it drops without a word. Commands are handed to
// onNotify on the test's thread, one after another, so the first reply the
// client reads tells that nothing was sent for the commands before it.
#include "grpc_wapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "imeconfmgr.h"
#include "imeipccommands.h"
#include "ipc_test_client.h"
#include "main_thread_queue.h"
#include "orr_engine.h"
#include "test_support.h"

namespace {

class GrpcWapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        wapper()->StartServer();
        port_ = ImeConfMgr::instance().loadLocalPort();
        ASSERT_GT(port_, 0);
        ASSERT_EQ(0, Engine::LoadLibrary(ORR_TEST_LIBRARY));
        ASSERT_EQ(0, engine_.Init((std::string(ORR_TEST_RES) + "/wubi").c_str()));
    }
    void TearDown() override {
        engine_.UnloadResource(-1);
        engine_.Release();
    }

    // Never destroyed: the server's threads may call it until the process ends.
    static GrpcWapper* wapper() {
        static GrpcWapper* w = new GrpcWapper;
        return w;
    }
    static void notify(const std::string& client, const std::string& command, const std::string& data,
                       const ImeGrpcParam& params = ImeGrpcParam()) {
        ImeParamsBody msg(client, command, params, data, false, 0, "", false);
        wapper()->onNotify(msg);
    }

    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"HOME", home_.path().c_str()};
    int port_ = 0;
    Engine engine_;
};

TEST_F(GrpcWapperTest, DictionaryCommandsWaitForTheEngineOthersAreIgnored) {
    ipctest::IpcTestClient client(port_);
    ASSERT_TRUE(client.loginAndSync(imeipc::kClientThesaurus));
    const std::string folder = home_.path() + "/.config/tavrin/celldcits";
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
    const std::string dict = folder + "/1.bin";
    testsupport::writeFile(dict, "a\tda\n");

    // Before the first input reset has handed the engine over: dropped.
    notify(imeipc::kClientThesaurus, imeipc::kCmdAddRes, dict);
    notify(imeipc::kClientThesaurus, imeipc::kCmdDelRes, dict);
    EXPECT_EQ(engine_.findIndex(RESID_CLASS_DICT), -1);
    // Unknown clients and commands, and symbols while another input method is current.
    notify("SpecificOther", imeipc::kCmdAddRes, dict);
    wapper()->setOrrEngineInst(&engine_);
    notify(imeipc::kClientThesaurus, "listRes", dict);
    notify(imeipc::kClientSymbolPad, imeipc::kCmdCommit, "", {{imeipc::kParamStr, "x"}});
    notify(imeipc::kClientSymbolPad, imeipc::kCmdCommit, "");
    EXPECT_EQ(MainThreadQueue::instance().pending(), 0u) << "nothing to commit";

    notify(imeipc::kClientThesaurus, imeipc::kCmdAddRes, dict);
    EXPECT_GE(engine_.findIndex(RESID_CLASS_DICT), 0);

    Ime::ImeParam reply;
    ASSERT_TRUE(client.read(&reply));
    EXPECT_EQ(reply.clientname(), imeipc::kServerName);
    EXPECT_EQ(reply.command(), imeipc::kCmdAddRes);
    EXPECT_TRUE(reply.response());
    EXPECT_EQ(reply.errcode(), 0);
    EXPECT_EQ(reply.errstr(), imeipc::kErrSuccess);
    EXPECT_TRUE(reply.data().empty());
    EXPECT_EQ(reply.params_size(), 0);

    notify(imeipc::kClientThesaurus, imeipc::kCmdDelRes, dict);
    ASSERT_TRUE(client.read(&reply));
    EXPECT_EQ(reply.command(), imeipc::kCmdDelRes);
    EXPECT_EQ(reply.errcode(), 0);
    EXPECT_EQ(engine_.findIndex(RESID_CLASS_DICT), -1);
    wapper()->setOrrEngineInst(nullptr);
    client.finish();
}

// The panel's replies so far. The test's thread spins a little while a reply
// is under way, and then sleeps until the count moves: a thread that yields in
// a loop waits for its next turn among a busy machine's processes after every
// reply.
class ReplyCount {
public:
    void add() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            count_.fetch_add(1);
        }
        moved_.notify_one();
    }
    long count() const { return count_.load(); }
    void waitPast(long count) {
        for (int spin = 0; spin < 20000; ++spin) {
            if (count_.load() > count) return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        moved_.wait(lock, [&] { return count_.load() > count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable moved_;
    std::atomic<long> count_{0};
};

// The outside panel's "imeSelect" reply arrives on a dispatch thread while fcitx's
// main thread switches away or destroys the record: the reply must never put a
// cleared record back.
TEST(GrpcWapperSelection, PanelRepliesNeverRestoreAClearedRecord) {
    GrpcWapper w;
    int storage[2] = {0, 0};
    _FcitxRime* rime = reinterpret_cast<_FcitxRime*>(&storage[0]);  // never dereferenced here
    std::atomic<bool> stop{false};
    ReplyCount replies;
    std::thread panel([&] {
        while (!stop.load()) {
            ImeParamsBody msg("Qimpanel", "imeSelect", ImeGrpcParam(), "", true, 0, "", false);
            w.onResponse(msg);
            replies.add();
        }
    });
    replies.waitPast(0);
    // Lets a reply that was under way when the record was cleared finish,
    // and one more after it.
    auto settle = [&] { replies.waitPast(replies.count() + 1); };
    int restoredAfterSwitch = 0;
    int restoredAfterForget = 0;
    for (int i = 0; i < 5000; ++i) {
        w.setGlobalIme(rime);
        w.setGlobalIme(nullptr);  // another input method became current
        settle();
        if (w.currentIme() != nullptr) ++restoredAfterSwitch;
        w.setGlobalIme(rime);
        w.forgetIme(rime);  // destroy: the record is about to be freed
        settle();
        if (w.currentIme() != nullptr) ++restoredAfterForget;
    }
    stop = true;
    panel.join();
    w.stopNotifier();
    EXPECT_EQ(restoredAfterSwitch, 0);
    EXPECT_EQ(restoredAfterForget, 0);
    EXPECT_EQ(w.currentIme(), nullptr);
}

}  // namespace
