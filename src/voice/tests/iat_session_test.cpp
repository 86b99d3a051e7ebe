// The session machinery of IatWapper against a stand-in speech library: the
// audio queue and its statuses, the stop, errors, the reachability probe, the
// model warm-up and late callbacks of an ended session.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "iat_wapper.h"
#include "vox/vox_ime.h"

namespace {

// The stand-in library: records each write, ends the session once the last
// block was written (unless told to hang), fails the write numbered failAt;
// the first begin of each parameter text "loads a model", on the calling thread.
struct FakeVox {
    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<unsigned> lengths;
    int failAt = -1;
    int failCode = 0;
    bool hang = false;
    bool sawLast = false;
    int sessionsEnded = 0;
    std::set<std::string> loaded;
    std::vector<std::thread::id> loadThreads;
};
FakeVox* fake = nullptr;

const char* fakeBegin(const char*, const char* params, int* err) {
    std::lock_guard<std::mutex> lock(fake->mutex);
    if (fake->loaded.insert(params ? params : "").second)
        fake->loadThreads.push_back(std::this_thread::get_id());
    fake->sawLast = false;
    *err = 0;
    return "fake-session";
}
int fakeWrite(const char*, const void*, unsigned len, int status, int*, int*) {
    std::lock_guard<std::mutex> lock(fake->mutex);
    if (static_cast<int>(fake->statuses.size()) == fake->failAt) return fake->failCode;
    fake->statuses.push_back(status);
    fake->lengths.push_back(len);
    if (status == VSP_AUDIO_SAMPLE_FIRST) fake->sawLast = true;
    return 0;
}
const char* fakeResult(const char*, int* stat, int, int* err) {
    std::lock_guard<std::mutex> lock(fake->mutex);
    *err = 0;
    *stat = fake->sawLast && !fake->hang ? VSP_REC_STATUS_COMPLETE : VSP_REC_STATUS_SUCCESS;
    return nullptr;
}
int fakeEnd(const char*, const char*) {
    std::lock_guard<std::mutex> lock(fake->mutex);
    ++fake->sessionsEnded;
    return 0;
}
int fakeLogin(const char*, const char*, const char*) { return 0; }
int fakeLogout() { return 0; }

VoxCalls fakeCalls() { return VoxCalls{fakeLogin, fakeLogout, fakeBegin, fakeWrite, fakeResult, fakeEnd}; }

// What the result callback saw.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> types;
    std::vector<std::string> texts;
    bool finished = false;

    static void cb(const char* type, const char* ans, bool finish, void* user) {
        Seen* self = static_cast<Seen*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->types.push_back(type);
        self->texts.push_back(ans ? ans : "");
        if (finish) self->finished = true;
        self->changed.notify_all();
    }
    // Waits for the final callback (a bound only against a hang, not a timing check).
    bool waitFinished() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return finished; });
    }
};

// Audio keeps coming until the session finished (for instance once the probe
// has failed and the next poll ends it).
void feedUntilFinished(IatWapper& iat, Seen& seen) {
    const std::string block(64, '\x03');
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            if (seen.finished) break;
        }
        iat.appendAudio(block.data(), 64, false);
        std::unique_lock<std::mutex> lock(seen.mutex);
        seen.changed.wait_for(lock, std::chrono::milliseconds(50));
    }
}

class IatSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &vox_;
        listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
        ASSERT_EQ(0, listen(listenFd_, 16));
        socklen_t len = sizeof(addr);
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    void TearDown() override { close(listenFd_); }

    FakeVox vox_;
    int listenFd_ = -1;
    int port_ = 0;
};

TEST_F(IatSessionTest, AudioBeforeAnySessionIsRefused) {
    IatWapper iat(fakeCalls());
    EXPECT_EQ(-1, iat.appendAudio("ab", 2, false));
    EXPECT_FALSE(iat.isWorking());
}

TEST_F(IatSessionTest, SecondBeginKeepsTheOpenSession) {
    IatWapper iat(fakeCalls());
    iat.setProbeTarget("127.0.0.1", port_);
    ASSERT_EQ(0, iat.sessionBegin("a"));
    ASSERT_EQ(0, iat.appendAudio("abcd", 4, false));
    EXPECT_EQ(0, iat.sessionBegin("b"));
    EXPECT_TRUE(iat.isWorking());
    iat.sessionEnd();
    EXPECT_FALSE(iat.isWorking());
    EXPECT_EQ(1, vox_.sessionsEnded);
}

TEST_F(IatSessionTest, StopWritesQueuedAudioThenSilenceMarkedLast) {
    Seen seen;
    IatWapper iat(fakeCalls());
    iat.setProbeTarget("127.0.0.1", port_);
    iat.setAnsCb(&Seen::cb, &seen);
    ASSERT_EQ(0, iat.sessionBegin("p"));
    const std::string block(2048, '\x01');
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, iat.appendAudio(block.data(), 2048, false));
    EXPECT_EQ(0, iat.sessionEnd());
    EXPECT_FALSE(iat.isWorking());
    ASSERT_TRUE(seen.waitFinished());

    std::lock_guard<std::mutex> lock(vox_.mutex);
    ASSERT_GE(vox_.statuses.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(VSP_AUDIO_SAMPLE_CONTINUE, vox_.statuses[i]);
        EXPECT_EQ(2048u, vox_.lengths[i]);
    }
    for (size_t i = 3; i < vox_.statuses.size(); ++i) {
        EXPECT_EQ(VSP_AUDIO_SAMPLE_FIRST, vox_.statuses[i]);
        EXPECT_EQ(64000u, vox_.lengths[i]);
    }
    EXPECT_EQ(1, vox_.sessionsEnded);
    EXPECT_EQ("result", seen.types.back());
    EXPECT_EQ("", seen.texts.back());
    // Audio after the end is refused.
    EXPECT_EQ(-1, iat.appendAudio(block.data(), 2048, false));
}

TEST_F(IatSessionTest, RefusedWriteEndsTheSessionWithItsCode) {
    vox_.failAt = 1;
    vox_.failCode = VSP_ERROR_INVALID_PARAM;
    Seen seen;
    IatWapper iat(fakeCalls());
    iat.setProbeTarget("127.0.0.1", port_);
    iat.setAnsCb(&Seen::cb, &seen);
    ASSERT_EQ(0, iat.sessionBegin("p"));
    const std::string block(100, '\x02');
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, iat.appendAudio(block.data(), 100, false));
    ASSERT_TRUE(seen.waitFinished());
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_FALSE(seen.types.empty());
    EXPECT_EQ("error", seen.types.front());
    EXPECT_NE(std::string::npos, seen.texts.front().find("\"errcode\" : 20004")) << seen.texts.front();
    std::lock_guard<std::mutex> voxLock(vox_.mutex);
    EXPECT_EQ(1u, vox_.statuses.size());
}

TEST_F(IatSessionTest, StopReturnsWhileTheLibraryNeverEnds) {
    vox_.hang = true;
    Seen seen;
    IatWapper iat(fakeCalls());
    iat.setProbeTarget("127.0.0.1", port_);
    iat.setAnsCb(&Seen::cb, &seen);
    iat.setStopWait(std::chrono::milliseconds(200));
    ASSERT_EQ(0, iat.sessionBegin("p"));
    EXPECT_EQ(0, iat.sessionEnd());
    // The result thread keeps finishing it; release the library and it closes.
    {
        std::lock_guard<std::mutex> lock(vox_.mutex);
        vox_.hang = false;
    }
    ASSERT_TRUE(seen.waitFinished());
    std::lock_guard<std::mutex> lock(vox_.mutex);
    ASSERT_FALSE(vox_.statuses.empty());
    EXPECT_EQ(VSP_AUDIO_SAMPLE_FIRST, vox_.statuses.front());
}

// A failed probe ends the session; without a probe host (the default build)
// results are polled whatever an earlier probe found.
TEST_F(IatSessionTest, UnreachableNetworkEndsTheSessionOnlyWithAProbeHost) {
    Seen probed;
    Seen seen;
    IatWapper iat(fakeCalls());
    iat.setProbeTarget("probe-host.invalid", 80);
    iat.setAnsCb(&Seen::cb, &probed);
    ASSERT_EQ(0, iat.sessionBegin("p"));
    feedUntilFinished(iat, probed);
    {
        std::lock_guard<std::mutex> lock(probed.mutex);
        ASSERT_FALSE(probed.types.empty());
        EXPECT_EQ("error", probed.types.front());
        EXPECT_NE(std::string::npos, probed.texts.front().find("-2"));
    }
    iat.sessionEnd();  // until the result thread has closed it

    iat.setProbeTarget("", 80);
    ASSERT_EQ(0, iat.sessionBegin("p"));
    iat.setAnsCb(&Seen::cb, &seen);
    const std::string block(64, '\x04');
    ASSERT_EQ(0, iat.appendAudio(block.data(), 64, false));
    iat.sessionEnd();
    ASSERT_TRUE(seen.waitFinished());
    std::lock_guard<std::mutex> lock(seen.mutex);
    for (size_t i = 0; i < seen.types.size(); ++i) EXPECT_EQ("result", seen.types[i]) << seen.texts[i];
}

// The model is loaded by the warm-up on the result thread: the session begin on
// the calling thread (fcitx's main thread) loads nothing.
TEST_F(IatSessionTest, WarmUpLoadsTheModelOffTheCallingThread) {
    IatWapper iat(fakeCalls());
    iat.warmUp("language = en_us");
    ASSERT_EQ(0, iat.sessionBegin("language = en_us"));
    iat.sessionEnd();
    // The same language again is not warmed twice; another one is.
    iat.warmUp("language = en_us");
    iat.warmUp("language = zh_cn");
    ASSERT_EQ(0, iat.sessionBegin("language = zh_cn"));
    iat.sessionEnd();
    std::lock_guard<std::mutex> lock(vox_.mutex);
    ASSERT_EQ(2u, vox_.loadThreads.size());
    for (const std::thread::id& loader : vox_.loadThreads) EXPECT_NE(std::this_thread::get_id(), loader);
}

// The final callback of a session that ended comes after the session is closed;
// a session begun in that gap must not receive it (it would stop the new
// dictation's microphone).
TEST_F(IatSessionTest, LateFinalCallbackOfAnEndedSessionIsDropped) {
    struct Watch {
        IatWapper* iat = nullptr;
        FakeVox* vox = nullptr;
        std::mutex mutex;
        std::condition_variable begun;
        std::atomic<bool> secondBegun{false};
        size_t writesAtSecondBegin = 0;
        std::atomic<int> lateCallbacks{0};
        static void cb(const char*, const char*, bool, void* user) {
            Watch* self = static_cast<Watch*>(user);
            if (!self->secondBegun) return;
            std::lock_guard<std::mutex> lock(self->vox->mutex);
            // Nothing of the second session was written yet: the first session's callback.
            if (self->vox->statuses.size() == self->writesAtSecondBegin) ++self->lateCallbacks;
        }
    } watch;
    IatWapper iat(fakeCalls());
    watch.iat = &iat;
    watch.vox = &vox_;
    iat.setAnsCb(&Watch::cb, &watch);
    iat.setClosedHook([&watch] {
        if (watch.secondBegun) return;
        {
            std::lock_guard<std::mutex> lock(watch.vox->mutex);
            watch.writesAtSecondBegin = watch.vox->statuses.size();
        }
        EXPECT_EQ(0, watch.iat->sessionBegin("second"));
        std::lock_guard<std::mutex> lock(watch.mutex);
        watch.secondBegun = true;
        watch.begun.notify_all();
    });
    ASSERT_EQ(0, iat.sessionBegin("first"));
    // The last block: the library ends the first session by itself.
    const std::string block(2048, '\x05');
    ASSERT_EQ(0, iat.appendAudio(block.data(), 2048, true));
    {
        std::unique_lock<std::mutex> lock(watch.mutex);
        ASSERT_TRUE(watch.begun.wait_for(lock, std::chrono::seconds(60),
                                         [&watch] { return watch.secondBegun.load(); }));
    }
    EXPECT_TRUE(iat.isWorking());
    // Ending the second session writes to it, after the first one's callback was handled.
    iat.sessionEnd();
    EXPECT_EQ(0, watch.lateCallbacks.load());
}

// A name look-up that never answers does not hold up the destructor (fcitx's exit).
TEST_F(IatSessionTest, ExitDoesNotWaitForAHangingLookup) {
    struct HangingResolver {
        static std::mutex& mutex() {
            static std::mutex m;
            return m;
        }
        static std::condition_variable& changed() {
            static std::condition_variable cv;
            return cv;
        }
        static bool& entered() {
            static bool value = false;
            return value;
        }
        static bool& released() {
            static bool value = false;
            return value;
        }
        static int resolve(const std::string&, sockaddr_in*) {
            std::unique_lock<std::mutex> lock(mutex());
            entered() = true;
            changed().notify_all();
            changed().wait(lock, [] { return released(); });
            return -1;
        }
    };
    std::unique_ptr<IatWapper> iat(new IatWapper(fakeCalls()));
    iat->setResolver(&HangingResolver::resolve);
    iat->setProbeTarget("hanging.example", 80);
    // The probe runs within 30 seconds of a session begin.
    ASSERT_EQ(0, iat->sessionBegin("p"));
    iat->sessionEnd();
    {
        std::unique_lock<std::mutex> lock(HangingResolver::mutex());
        ASSERT_TRUE(HangingResolver::changed().wait_for(lock, std::chrono::seconds(60),
                                                        [] { return HangingResolver::entered(); }));
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool destroyed = false;
    std::thread destroyer([&] {
        iat.reset();
        std::lock_guard<std::mutex> lock(doneMutex);
        destroyed = true;
        doneCv.notify_all();
    });
    {
        // A bound against the hang only: the destructor itself waits at most for a connect.
        std::unique_lock<std::mutex> lock(doneMutex);
        EXPECT_TRUE(doneCv.wait_for(lock, std::chrono::seconds(30), [&] { return destroyed; }));
    }
    {
        std::lock_guard<std::mutex> lock(HangingResolver::mutex());
        HangingResolver::released() = true;
    }
    HangingResolver::changed().notify_all();
    destroyer.join();
}

TEST_F(IatSessionTest, ProbeCountsAnAnswerAsReachable) {
    EXPECT_EQ(0, is_pingok("127.0.0.1", port_, 4));
    // A closed port refuses at once: the host answered.
    close(listenFd_);
    listenFd_ = -1;
    EXPECT_EQ(0, is_pingok("127.0.0.1", port_, 4));
    EXPECT_EQ(-1, is_pingok("probe-host.invalid", 80, 4));
}

TEST(IatProbeTargetTest, ReadsHostAndPortFromTheEnvironment) {
    struct Case {
        const char* env;
        const char* host;
        int port;
    } cases[] = {{"127.0.0.1:8080", "127.0.0.1", 8080},
                 {"web.example", "web.example", 80},
                 // Not configured (the default build): no probe host.
                 {nullptr, "", 80},
                 {"", "", 80}};
    for (const Case& c : cases) {
        if (c.env) {
            setenv("KESTIME_PROBE_HOST", c.env, 1);
        } else {
            unsetenv("KESTIME_PROBE_HOST");
        }
        std::string host;
        int port = 0;
        IatWapper::probeTargetFromEnvironment(host, port);
        EXPECT_EQ(c.host, host);
        EXPECT_EQ(c.port, port);
    }
    unsetenv("KESTIME_PROBE_HOST");
}

}  // namespace
