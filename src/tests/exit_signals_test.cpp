// A signal that ends fcitx first has the flush run where it is posted, then
// reaches the handler that was there before.
#include "exit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "fcitx_kestime.h"
#include "full_disk.h"
#include "kestime_cfg.h"
#include "test_support.h"

namespace {

std::atomic<int> g_formerCalls{0};
std::atomic<int> g_formerSigno{0};
std::atomic<int> g_flushesSeenByFormer{-1};
std::atomic<int> g_flushes{0};

void formerHandler(int signo) {
    g_flushesSeenByFormer.store(g_flushes.load());
    g_formerSigno.store(signo);
    g_formerCalls.fetch_add(1);
}

void resetCounts() {
    g_formerCalls = 0;
    g_formerSigno = 0;
    g_flushesSeenByFormer = -1;
    g_flushes = 0;
}

bool waitFor(const std::atomic<int>& value, int atLeast) {
    for (int i = 0; i < 500 && value.load() < atLeast; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return value.load() >= atLeast;
}

// The watcher's wait for a flush that the test itself judges: as long as it takes.
const int kAsLongAsItTakes = std::numeric_limits<int>::max();
// No step of work for this long: stuck, however busy the machine.
const std::chrono::seconds kStuck(30);

// Waits for `value` to reach `atLeast` as long as `steps` goes on; false once
// it has stood still for kStuck.
bool waitWhileItGoesOn(const std::atomic<int>& value, int atLeast, const std::atomic<int>& steps) {
    int seen = steps.load();
    auto movedAt = std::chrono::steady_clock::now();
    while (value.load() < atLeast) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = steps.load();
        if (now != seen) {
            seen = now;
            movedAt = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - movedAt > kStuck) {
            return false;
        }
    }
    return true;
}

// A thread stuck inside a signal handler can be neither joined nor stopped:
// the test fails and its process ends here.
[[noreturn]] void endStuck(const std::string& what) {
    ADD_FAILURE() << what;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Stands in for fcitx's main thread: runs each posted task on a thread of its
// own, joined at the end.
struct MainThread {
    std::thread thread;
    exitsignals::Poster poster() {
        return [this](std::function<void()> task) {
            thread = std::thread(task);
            return true;
        };
    }
    ~MainThread() {
        if (thread.joinable()) thread.join();
    }
};

// Stands in for fcitx's main thread busy elsewhere: keeps each posted task
// until the test takes it and runs it where and when it chooses.
class HeldMainThread {
public:
    exitsignals::Poster poster() {
        return [this](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
            posted_.notify_all();
            return true;
        };
    }
    // The first task posted, once it is; false when none comes.
    bool take(std::function<void()>& task) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!posted_.wait_for(lock, kStuck, [this] { return !tasks_.empty(); })) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

struct SignalCase {
    const char* what;
    int signo;
    bool posted;  // the flush can be posted
    int flushes;  // what the former handler sees
};

class ExitSignals : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        resetCounts();
        signal(GetParam().signo, formerHandler);
    }
    void TearDown() override {
        exitsignals::uninstall();
        signal(GetParam().signo, SIG_DFL);
    }
};

TEST_P(ExitSignals, FlushRunsBeforeTheFormerHandler) {
    const SignalCase& c = GetParam();
    std::thread runner;  // stands in for fcitx's main thread
    const bool posted = c.posted;
    ASSERT_EQ(0, exitsignals::install(
                     [&runner, posted](std::function<void()> task) {
                         if (!posted) return false;
                         runner = std::thread([task] {
                             std::this_thread::sleep_for(std::chrono::milliseconds(50));
                             task();
                         });
                         return true;
                     },
                     [] { g_flushes.fetch_add(1); }, 2000));
    raise(c.signo);
    ASSERT_TRUE(waitFor(g_formerCalls, 1)) << "the former handler gets the signal";
    EXPECT_EQ(c.flushes, g_flushesSeenByFormer.load());
    if (runner.joinable()) runner.join();
    raise(c.signo);
    ASSERT_TRUE(waitFor(g_formerCalls, 2)) << "afterwards the former handler is back in place";
    EXPECT_EQ(c.flushes, g_flushes.load()) << "one flush for one signal";
}

// Every signal fcitx's own handler ends it on, but the faults (the crash
// handler's): tried one by one on the real fcitx.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitSignals,
    ::testing::Values(SignalCase{"term", SIGTERM, true, 1}, SignalCase{"int", SIGINT, true, 1},
                      SignalCase{"hup", SIGHUP, true, 1}, SignalCase{"quit", SIGQUIT, true, 1},
                      SignalCase{"usr1", SIGUSR1, true, 1}, SignalCase{"stkflt", SIGSTKFLT, true, 1},
                      SignalCase{"ttin", SIGTTIN, true, 1}, SignalCase{"ttou", SIGTTOU, true, 1},
                      SignalCase{"urg", SIGURG, true, 1}, SignalCase{"xcpu", SIGXCPU, true, 1},
                      SignalCase{"xfsz", SIGXFSZ, true, 1}, SignalCase{"vtalrm", SIGVTALRM, true, 1},
                      SignalCase{"prof", SIGPROF, true, 1},
                      SignalCase{"termWithoutMainLoop", SIGTERM, false, 0}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.what; });

// A session stopped by the system sends SIGHUP right after SIGTERM: it waits
// with the first, so the write under way is not cut short by fcitx's handler,
// and however many come, none holds the thread it lands on.
TEST(ExitSignalsSecond, ASignalWhileTheFlushRunsWaitsForIt) {
    resetCounts();
    signal(SIGTERM, formerHandler);
    signal(SIGHUP, formerHandler);
    std::atomic<int> raised{0};
    std::atomic<int> formerDuringFlush{-1};
    {
        MainThread main;
        ASSERT_EQ(0, exitsignals::install(
                         main.poster(),
                         [&raised, &formerDuringFlush] {
                             // Each is handled before raise returns, on this
                             // thread; more than the pipe holds, as a read at
                             // the terminal raises SIGTTIN again and again.
                             for (int i = 0; i < 70000; ++i) {
                                 raise(SIGHUP);
                                 raised.fetch_add(1);
                             }
                             formerDuringFlush.store(g_formerCalls.load());
                             g_flushes.fetch_add(1);
                         },
                         kAsLongAsItTakes));
        raise(SIGTERM);
        // The signals take seconds on a busy machine: waited for as long as
        // they are raised one after the other.
        if (!waitWhileItGoesOn(g_formerCalls, 1, raised)) {
            endStuck("the former handler did not get the signal, the flush stuck after " +
                     std::to_string(raised.load()) + " signals: one held the thread it landed on");
        }
    }
    exitsignals::uninstall();
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(0, formerDuringFlush.load()) << "the second signal did not end the flush";
    EXPECT_EQ(1, g_flushesSeenByFormer.load());
    EXPECT_EQ(SIGTERM, g_formerSigno.load()) << "the first signal is the one handed on";
    EXPECT_EQ(1, g_formerCalls.load());
}

// fcitx's main thread in the module's own end (fcitx-remote -e) never runs
// the flush; once that end has written everything, the signal goes on at
// once rather than at the end of the wait.
TEST(ExitSignalsUninstall, HandsOnASignalWaitingForTheFlush) {
    resetCounts();
    signal(SIGHUP, formerHandler);
    const std::chrono::seconds wait(120);
    ASSERT_EQ(0,
              exitsignals::install([](std::function<void()>) { return true; }, [] { g_flushes.fetch_add(1); },
                                   std::chrono::milliseconds(wait).count()));
    raise(SIGHUP);
    const auto start = std::chrono::steady_clock::now();
    exitsignals::uninstall();
    EXPECT_LT(std::chrono::steady_clock::now() - start, wait / 2) << "not held to the end of the wait";
    EXPECT_TRUE(waitFor(g_formerCalls, 1));
    EXPECT_EQ(SIGHUP, g_formerSigno.load());
    EXPECT_EQ(0, g_flushes.load());
    signal(SIGHUP, SIG_DFL);
}

// A signal whose disposition does not end the process is left as it is: one
// ignored (nohup), SIGURG at its default (ignored), SIGTTIN and SIGTTOU at
// theirs (the process stops and goes on). Taken, it would start the end and
// use up the watcher, which hands on only the first signal: SIGTERM would then
// neither have its flush nor end the process.
struct LeftAloneCase {
    const char* what;
    int signo;
    void (*disposition)(int);
    bool raised;  // raised before SIGTERM; a stop at its default would stop the test
};

class ExitSignalsLeftAlone : public ::testing::TestWithParam<LeftAloneCase> {
protected:
    void SetUp() override { resetCounts(); }
    void TearDown() override {
        exitsignals::uninstall();
        signal(GetParam().signo, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
    }
};

TEST_P(ExitSignalsLeftAlone, TheOthersStillHaveTheirFlush) {
    const LeftAloneCase& c = GetParam();
    signal(c.signo, c.disposition);
    signal(SIGTERM, formerHandler);
    HeldMainThread main;
    ASSERT_EQ(0, exitsignals::install(
                     main.poster(), [] { g_flushes.fetch_add(1); }, kAsLongAsItTakes));
    struct sigaction now = {};
    ASSERT_EQ(0, sigaction(c.signo, nullptr, &now));
    EXPECT_EQ(c.disposition, now.sa_handler) << "left as it was";
    if (c.raised) raise(c.signo);
    raise(SIGTERM);
    // The flush runs only once both signals came, so that one taken for the
    // first cannot be over before the second.
    std::function<void()> flush;
    ASSERT_TRUE(main.take(flush)) << "a flush is posted for SIGTERM";
    flush();
    // The watcher hands its signal on before it ends, and uninstall joins it.
    exitsignals::uninstall();
    EXPECT_EQ(1, g_formerCalls.load()) << "SIGTERM still reaches its former handler";
    EXPECT_EQ(SIGTERM, g_formerSigno.load());
    EXPECT_EQ(1, g_flushesSeenByFormer.load()) << "after SIGTERM's flush";
    EXPECT_EQ(1, g_flushes.load());
}

INSTANTIATE_TEST_SUITE_P(Table, ExitSignalsLeftAlone,
                         ::testing::Values(LeftAloneCase{"hupIgnored", SIGHUP, SIG_IGN, true},
                                           LeftAloneCase{"urgAtItsDefault", SIGURG, SIG_DFL, true},
                                           LeftAloneCase{"ttinAtItsDefault", SIGTTIN, SIG_DFL, false},
                                           LeftAloneCase{"ttouAtItsDefault", SIGTTOU, SIG_DFL, false}),
                         [](const ::testing::TestParamInfo<LeftAloneCase>& info) { return info.param.what; });

TEST(ExitSignalsUninstall, PutsTheFormerHandlerBack) {
    g_formerCalls = 0;
    signal(SIGTERM, formerHandler);
    ASSERT_EQ(0, exitsignals::install([](std::function<void()>) { return false; }, [] {}, 100));
    exitsignals::uninstall();
    raise(SIGTERM);
    EXPECT_EQ(1, g_formerCalls.load()) << "delivered at once, without the watcher";
    signal(SIGTERM, SIG_DFL);
}

// A status change whose save failed on a full disk stands in memory; when the
// desktop session ends fcitx by a signal after room came back, and before the
// retry's wait is over, the module's last writes save it, as its destroy
// would, so the next start shows it.
TEST(ExitSignalsModule, TheSettingsNotSavedGetTheirLastTry) {
    testsupport::TempDir home;
    const std::string folder = home.path() + "/.config/tavrin";
    const std::string path = folder + "/inputmethod.ini";
    ASSERT_EQ(0, mkdir((home.path() + "/.config").c_str(), 0700));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    testsupport::writeFile(path, "[common]\nenzh=1\n");
    KestimeCfg& cfg = KestimeCfg::instance();
    ASSERT_EQ(0, cfg.loadCfg(path.c_str()));
    testsupport::FullDisk disk(folder, 0);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    ASSERT_NE(0, cfg.enzh(2));
    ASSERT_TRUE(cfg.hasUnsavedChanges());
    disk.freeRoom();

    resetCounts();
    signal(SIGTERM, formerHandler);
    {
        MainThread main;
        ASSERT_EQ(0, exitsignals::install(main.poster(), writeBeforeASignalEnd, 2000));
        raise(SIGTERM);
        ASSERT_TRUE(waitFor(g_formerCalls, 1)) << "the former handler gets the signal";
    }
    exitsignals::uninstall();
    signal(SIGTERM, SIG_DFL);
    EXPECT_FALSE(cfg.hasUnsavedChanges());
    EXPECT_NE(std::string::npos, testsupport::readFile(path).find("enzh=2")) << testsupport::readFile(path);
}

}  // namespace
