// A signal that ends fcitx first has the flush run where it is posted, then
// reaches the handler that was there before.
#include "exit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "fcitx_kestime.h"
#include "full_disk.h"
#include "kestime_cfg.h"
#include "test_support.h"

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

    g_formerCalls = 0;
    signal(SIGTERM, formerHandler);
    std::thread mainThread;
    ASSERT_EQ(0, exitsignals::install(
                     [&mainThread](std::function<void()> task) {
                         mainThread = std::thread(task);
                         return true;
                     },
                     writeBeforeASignalEnd, 2000));
    raise(SIGTERM);
    ASSERT_TRUE(waitFor(g_formerCalls, 1)) << "the former handler gets the signal";
    if (mainThread.joinable()) mainThread.join();
    exitsignals::uninstall();
    signal(SIGTERM, SIG_DFL);
    EXPECT_FALSE(cfg.hasUnsavedChanges());
    EXPECT_NE(std::string::npos, testsupport::readFile(path).find("enzh=2")) << testsupport::readFile(path);
}

}  // namespace
