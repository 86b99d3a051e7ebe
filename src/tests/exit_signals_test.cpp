// A signal that ends fcitx first has the flush run where it is posted, then
// reaches the handler that was there before.
#include "exit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> g_formerCalls{0};
std::atomic<int> g_flushesSeenByFormer{-1};
std::atomic<int> g_flushes{0};

void formerHandler(int) {
    g_flushesSeenByFormer.store(g_flushes.load());
    g_formerCalls.fetch_add(1);
}

bool waitFor(const std::atomic<int>& value, int atLeast) {
    for (int i = 0; i < 500 && value.load() < atLeast; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return value.load() >= atLeast;
}

struct SignalCase {
    const char* what;
    int signo;
    bool posted;  // the flush can be posted
    int flushes;  // what the former handler sees
};

class ExitSignals : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        g_formerCalls = 0;
        g_flushesSeenByFormer = -1;
        g_flushes = 0;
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

INSTANTIATE_TEST_SUITE_P(Table, ExitSignals,
                         ::testing::Values(SignalCase{"term", SIGTERM, true, 1},
                                           SignalCase{"int", SIGINT, true, 1},
                                           SignalCase{"termWithoutMainLoop", SIGTERM, false, 0}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.what; });

TEST(ExitSignalsUninstall, PutsTheFormerHandlerBack) {
    g_formerCalls = 0;
    signal(SIGTERM, formerHandler);
    ASSERT_EQ(0, exitsignals::install([](std::function<void()>) { return false; }, [] {}, 100));
    exitsignals::uninstall();
    raise(SIGTERM);
    EXPECT_EQ(1, g_formerCalls.load()) << "delivered at once, without the watcher";
    signal(SIGTERM, SIG_DFL);
}

}  // namespace
