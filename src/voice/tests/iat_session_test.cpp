// The session machinery of IatWapper against a stand-in speech library: the
// audio queue and its statuses, the stop, errors, the reachability probe.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "iat_wapper.h"
#include "vox/vox_ime.h"

namespace {

// The stand-in library: records each write, ends the session once the last
// block was written (unless told to hang), fails the write numbered failAt.
struct FakeVox {
    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<unsigned> lengths;
    int failAt = -1;
    int failCode = 0;
    bool hang = false;
    bool sawLast = false;
    int sessionsEnded = 0;
};
FakeVox* fake = nullptr;

const char* fakeBegin(const char*, const char*, int* err) {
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

TEST_F(IatSessionTest, UnreachableNetworkEndsTheSession) {
    Seen seen;
    IatWapper iat(fakeCalls());
    iat.setProbeTarget("probe-host.invalid", 80);
    iat.setAnsCb(&Seen::cb, &seen);
    ASSERT_EQ(0, iat.sessionBegin("p"));
    const std::string block(64, '\x03');
    // Audio keeps coming until the probe has failed and the next poll ends it.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            if (seen.finished) break;
        }
        iat.appendAudio(block.data(), 64, false);
        std::unique_lock<std::mutex> lock(seen.mutex);
        seen.changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_FALSE(seen.types.empty());
    EXPECT_EQ("error", seen.types.front());
    EXPECT_NE(std::string::npos, seen.texts.front().find("-2"));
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
    } cases[] = {{"127.0.0.1:8080", "127.0.0.1", 8080}, {"web.example", "web.example", 80}};
    for (const Case& c : cases) {
        setenv("KESTIME_PROBE_HOST", c.env, 1);
        std::string host;
        int port = 0;
        IatWapper::probeTargetFromEnvironment(host, port);
        EXPECT_EQ(c.host, host);
        EXPECT_EQ(c.port, port);
    }
    unsetenv("KESTIME_PROBE_HOST");
}

}  // namespace
