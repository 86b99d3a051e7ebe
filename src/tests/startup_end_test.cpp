// fcitx ending while the module starts: the module's destroy callback at
// moments spread over the start-up thread's loading, each in a process of its
// own (this program again) that then ends as fcitx does, with exit() and every
// global destroyed. The build tree's engine and resources are loaded. A start-up
// stuck for good must let keys typed meanwhile, and the end behind them, through;
// one that is slow but goes on (a slow disk, a long computation) holds them and
// converts them once the engine is loaded.
#include <fcitx/ime.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fcitx_kestime.h"
#include "input_callbacks.h"
#include "startup_thread.h"
#include "test_support.h"

extern "C" FcitxIMClass ime;
extern char** environ;

namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

// The child's orders: when to end ("ready": once the engine is loaded), where
// to report the start's length, a FIFO to open once the end has returned, and
// keys to type before the end.
const char kEndAt[] = "KESTIME_TEST_END_AT";
const char kReport[] = "KESTIME_TEST_END_REPORT";
const char kRelease[] = "KESTIME_TEST_END_RELEASE";
const char kKeys[] = "KESTIME_TEST_END_KEYS";
// A key's wait for a start-up stuck in a step: "late", once the step has lasted
// longer than the wait's bound; "ending", while fcitx is ending.
const char kKeyWait[] = "KESTIME_TEST_END_KEY_WAIT";
// Keys typed right after the start, all to be converted: any value.
const char kConverted[] = "KESTIME_TEST_END_CONVERTED";
const char kConvertedKeys[] = "nihao";
// What the first candidate for them begins with.
const char kConvertedFirst[] = "你";
// A slow start that goes on (the shim's settings): the build tree's main
// dictionary (1 MB) read in 8 KB pieces of 40 ms each takes 5 s, and opening it
// takes 4.5 s of the thread's CPU, each well past the keys' bound of 3 s
// without progress, also on an idle machine.
const char kReadsOf40Ms[] = "KESTIME_SLOW_READ_MS=40";
const char kBusyOpen[] = "KESTIME_BUSY_OPEN_MS=4500";
// Or opening it takes 5 s on a machine too busy to give the thread a CPU for
// more than a few milliseconds in those 3 s: ready to run all along, not stuck.
const char kStarvedOpen[] = "KESTIME_STARVED_OPEN_MS=5000";
const int kEnds = 100;
const int kShards = 4;  // the ends, in tests of their own
// Far above the destroy callback's own bound: only an end that waits for a
// stuck start-up without one exceeds it.
const auto kEndTakesAtMost = std::chrono::seconds(30);
// Far above the keys' one wait for a stuck start-up, far below ten such waits:
// only keys held without a bound, or each held again, exceed it.
const auto kKeysTakeAtMost = std::chrono::seconds(30);
const int kKeysTyped = 10;
// What the end is asked to wait at most for a start-up the keys found stuck,
// and a bound far below it: only an end that waits for it again exceeds that.
const auto kStopBound = std::chrono::seconds(60);
const auto kStopNotWaited = std::chrono::seconds(20);
// The bound of a key's wait that comes late in a stuck step, and a bound far
// below it: only a wait that measures its bound from its own call exceeds it.
const auto kLateBound = std::chrono::seconds(4);
const auto kLateNotWaited = std::chrono::seconds(2);
// When fcitx's end lets a key's wait go (what a signal's watcher does).
const auto kEndingAfter = std::chrono::milliseconds(200);
// A child that hangs ends with SIGALRM instead of holding the test until ctest's time-out.
const unsigned kChildSeconds = 150;

void fail(const char* what) {
    fprintf(stderr, "end during start: %s\n", what);
    fflush(stderr);
    _exit(3);
}

long long sinceUs(steady_clock::time_point start) {
    return std::chrono::duration_cast<microseconds>(steady_clock::now() - start).count();
}

void waitAndReport(steady_clock::time_point start) {
    while (!e_ok.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    FILE* f = fopen(getenv(kReport), "w");
    if (!f) fail("no report file");
    fprintf(f, "%lld\n", sinceUs(start));
    fclose(f);
}

// Lets a start-up blocked on the FIFO go on: it then runs while the process ends.
void releaseFifo(const char* path) {
    const int fd = open(path, O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
}

// Keys typed before the end: none reaches an engine that is not loaded, and none
// holds fcitx's main thread for long, the end queued behind them included.
void typeKeys(int count) {
    _FcitxRime* rime = new _FcitxRime();
    const steady_clock::time_point first = steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const INPUT_RETURN_VALUE rc = FcitxRimeDoInputReal(rime, static_cast<FcitxKeySym>('a'), 0);
        if (!e_ok.load() && rc != IRV_TO_PROCESS) fail("a key was taken without an engine");
    }
    if (steady_clock::now() - first > kKeysTakeAtMost) fail("the keys waited for the start-up");
}

// Keys typed while the start goes on, however long it takes: each is held,
// then converted in order.
void typeConverted() {
    _FcitxRime* rime = new _FcitxRime();
    for (const char* key = kConvertedKeys; *key; ++key) {
        if (FcitxRimeDoInputReal(rime, static_cast<FcitxKeySym>(*key), 0) != IRV_DISPLAY_CANDWORDS)
            fail("a key typed during a start that goes on went to the application as typed");
    }
    rime_context_t context = {};
    const bool shown = rime->sess.GetContext(&context);
    const bool converted =
        shown && rime->sess.keys() == kConvertedKeys && context.menu.num_candidates > 0 &&
        strncmp(context.menu.candidates[0].text, kConvertedFirst, strlen(kConvertedFirst)) == 0;
    rime->sess.FreeContext();
    if (!converted) fail("the keys typed during the start were not converted in order");
}

// A start-up the keys found stuck already held fcitx's main thread once, with
// the end queued behind them: the end does not wait for it again.
void stopWithoutWaitingAgain() {
    const steady_clock::time_point asked = steady_clock::now();
    stopStartupThread(kStopBound);
    if (steady_clock::now() - asked > kStopNotWaited) fail("the end waited again for a stuck start-up");
}

// A key's wait for a start-up stuck in a step does not hold fcitx's main
// thread (and the end behind it) longer than that step's bound, counted from
// the step's beginning, nor once fcitx is ending.
void keyWaitLetsGo(const char* how) {
    const bool late = strcmp(how, "late") == 0;
    std::thread ending;
    if (!late) {
        ending = std::thread([] {
            std::this_thread::sleep_for(kEndingAfter);
            releaseStartupWaits();
        });
    }
    const steady_clock::time_point asked = steady_clock::now();
    const bool done = waitStartupDone(late ? kLateBound : kStopBound);
    const steady_clock::duration took = steady_clock::now() - asked;
    if (ending.joinable()) ending.join();
    if (done) fail("the stuck start-up was done");
    if (took > (late ? kLateNotWaited : kStopNotWaited))
        fail(late ? "a key waited anew for a step that had lasted its bound"
                  : "a key waited for the start-up while fcitx was ending");
}

// The child: the module's start-up, its end at the moment ordered, exit().
void endAsFcitxDoes(const char* at) {
    alarm(kChildSeconds);
    const steady_clock::time_point start = steady_clock::now();
    startStartupThread();
    if (strcmp(at, "ready") == 0) {
        waitAndReport(start);
    } else {
        std::this_thread::sleep_for(microseconds(atoll(at)));
    }
    if (getenv(kConverted)) typeConverted();
    if (const char* keys = getenv(kKeys)) {
        typeKeys(atoi(keys));
        stopWithoutWaitingAgain();
    }
    if (const char* how = getenv(kKeyWait)) keyWaitLetsGo(how);
    const steady_clock::time_point ending = steady_clock::now();
    ime.Destroy(new _FcitxRime());
    if (steady_clock::now() - ending > kEndTakesAtMost) fail("the end waited for the start-up");
    // Whatever the moment: once the start-up was done with the engine, the end
    // released it and nothing is loaded behind the end; else it is left alone.
    if (startupLeftEngine() && (!e.vecIRes().empty() || e.pInterface() || e_ok.load()))
        fail("the engine holds resources after the end");
    if (const char* fifo = getenv(kRelease)) releaseFifo(fifo);
    exit(0);
}

TEST(StartupEndChild, EndsAsFcitxDoes) {
    const char* at = getenv(kEndAt);
    if (!at) GTEST_SKIP() << "run by the tests below in a process of its own";
    endAsFcitxDoes(at);
}

class StartupEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, mkdir(home_.file(".config").c_str(), 0755)); }

    // Runs the child with the orders given; its wait status. Its output is
    // shown when it did not end with 0.
    // `more`: more of the child's environment (a slow disk's settings).
    int runChild(const std::string& at, const std::string& release = "", int keys = 0,
                 const std::string& keyWait = "", const std::vector<std::string>& more = {}) {
        std::vector<std::string> vars = {std::string(kEndAt) + "=" + at, "HOME=" + home_.path(),
                                         std::string(kReport) + "=" + report_};
        vars.insert(vars.end(), more.begin(), more.end());
        if (!release.empty()) vars.push_back(std::string(kRelease) + "=" + release);
        if (keys > 0) vars.push_back(std::string(kKeys) + "=" + std::to_string(keys));
        if (!keyWait.empty()) vars.push_back(std::string(kKeyWait) + "=" + keyWait);
        // Leaks are not looked for, as in fcitx's sessions: the engine library,
        // unloaded at the end, leaves what it held without a reference. A slow
        // disk's shim is preloaded before the sanitizer's runtime.
        const char* asan = getenv("ASAN_OPTIONS");
        vars.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                       ":detect_leaks=0:verify_asan_link_order=0");
        for (char** v = environ; *v; ++v) {
            if (strncmp(*v, "HOME=", 5) != 0 && strncmp(*v, "GTEST_", 6) != 0 &&
                strncmp(*v, "ASAN_OPTIONS=", 13) != 0)
                vars.push_back(*v);
        }
        std::vector<char*> env;
        for (std::string& v : vars) env.push_back(&v[0]);
        env.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=StartupEndChild.EndsAsFcitxDoes";
        char* argv[] = {&self[0], &filter[0], nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ADD_FAILURE() << "end at " << at << " us: wait status " << status << "\n"
                          << testsupport::readFile(output_);
        return status;
    }

    // How long a whole start takes here, in microseconds.
    long long measureStart() {
        if (runChild("ready") != 0) return -1;
        return atoll(testsupport::readFile(report_).c_str());
    }

    // The user's dictionary a FIFO nobody writes; true when it is.
    bool stuckStart() {
        ::remove(fifo_.c_str());
        return mkfifo(fifo_.c_str(), 0600) == 0;
    }

    // The engine's main dictionary read slowly from a disk that goes on.
    static std::vector<std::string> slowMainDictionary(const std::string& how) {
        return {std::string("LD_PRELOAD=") + KESTIME_SLOW_FILES_SHIM, "KESTIME_SLOW_READ_FILES=ime.lit", how};
    }

    testsupport::TempDir home_, files_;
    const std::string report_ = files_.file("start-us");
    const std::string output_ = files_.file("child.log");
    const std::string fifo_ = home_.file(".config/tavrin/userdict.bin");
};

// The ends are spread over the start in shards, each a test of its own that
// takes its part of the start: run side by side, none of them comes near the
// time-out on a small, busy machine, also with the sanitizers.
class StartupEndShard : public StartupEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartupEndShard, EndsAtRandomMomentsOfTheStart) {
    const long long startUs = measureStart();
    ASSERT_GT(startUs, 0);
    const int shard = GetParam();
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(startUs * shard / kShards,
                                                    startUs * (shard + 1) / kShards);
    int failed = 0;
    for (int i = 0; i < kEnds / kShards && failed < 3; ++i) {
        // The start's first and last moments are always among them.
        long long at = moment(random);
        if (i == 0 && shard == 0) at = 0;
        if (i == 0 && shard == kShards - 1) at = startUs;
        if (runChild(std::to_string(at)) != 0) ++failed;
    }
    EXPECT_EQ(0, failed) << "seed " << seed << ", a whole start " << startUs << " us";
}

INSTANTIATE_TEST_SUITE_P(Quarters, StartupEndShard, ::testing::Range(0, kShards));
// The user's dictionary is a FIFO nobody writes: the start-up blocks inside
// the engine, as on a home folder that no longer answers. The end must come
// all the same, leave the engine to the thread, and the process must end
// cleanly: while the thread, let go, goes on inside the engine, or while it
// stays stuck after keys typed meanwhile were let through unconverted (the
// first after a wait, the next at once), also when the start went on slowly
// for long before it got stuck.
TEST_F(StartupEndTest, StuckStartDoesNotHoldTheEndNorLoseTheEngine) {
    const long long startUs = measureStart();
    ASSERT_GT(startUs, 0);
    ASSERT_TRUE(stuckStart());
    const struct {
        const char* name;
        bool release;
        int keys;
        std::vector<std::string> disk;
    } cases[] = {
        {"let go after the end", true, 0, {}},
        {"stuck for good, keys typed", false, kKeysTyped, {}},
        {"stuck after a slow read, keys typed", false, kKeysTyped, slowMainDictionary(kReadsOf40Ms)},
    };
    for (const auto& c : cases) {
        // By then an unblocked start has long passed the user's dictionary.
        EXPECT_EQ(0, runChild(std::to_string(startUs), c.release ? fifo_ : "", c.keys, "", c.disk)) << c.name;
    }
}

// The start is slow but goes on, each way for longer than the keys' bound on a
// start-up that makes no progress: the engine's main dictionary read 8 KB at a
// time from a slow disk, or a long computation in one call while it is opened,
// or one that waits for a CPU on a busy machine.
// Keys typed right after the start are held, then converted in order.
TEST_F(StartupEndTest, KeysWaitForAStartThatGoesOnAndAreConverted) {
    const struct {
        const char* name;
        const char* how;
    } cases[] = {
        {"reads of 8 KB taking 40 ms each", kReadsOf40Ms},
        {"a computation of 4.5 s in one call", kBusyOpen},
        {"a computation starved of the CPU for 5 s", kStarvedOpen},
    };
    for (const auto& c : cases) {
        std::vector<std::string> orders = slowMainDictionary(c.how);
        orders.push_back(std::string(kConverted) + "=1");
        EXPECT_EQ(0, runChild("0", "", 0, "", orders)) << c.name;
    }
}

// A key that comes when the start-up has been stuck in a step for longer than
// the wait's bound (by then a whole start has passed twice and the bound once)
// is let through at once; so is one that waits when fcitx is ending.
TEST_F(StartupEndTest, KeysWaitForAStuckStepNoLongerThanItsBound) {
    const long long startUs = measureStart();
    ASSERT_GT(startUs, 0);
    ASSERT_TRUE(stuckStart());
    const long long lateUs = 2 * startUs + std::chrono::duration_cast<microseconds>(kLateBound).count();
    EXPECT_EQ(0, runChild(std::to_string(lateUs), "", 0, "late")) << "late in the step";
    EXPECT_EQ(0, runChild(std::to_string(startUs), "", 0, "ending")) << "fcitx ending";
}

}  // namespace
