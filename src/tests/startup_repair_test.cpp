// The start-up thread waiting for the repair of the user files (a stand-in
// program, repair_standin.c): a repair that computes, or writes its log, goes
// on however long it takes, and keys wait for it; one blocked (on another
// program's repair, a hung disk) is stuck after the start's bound like any
// step, and fcitx's end does not wait for it. Each case in a process of its
// own: the start-up is the process's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "fcitx_kestime.h"
#include "own_process_case.h"
#include "repair_retry.h"
#include "startup_thread.h"
#include "test_support.h"
#include "user_files_gate.h"
#include "user_files_repair.h"

namespace {

using std::chrono::steady_clock;

class StartupRepair : public ::testing::Test {
protected:
    // fcitx's create with work left (a swap's record), the start-up begun
    // with the stand-in doing `what`.
    void start(const char* what) {
        ASSERT_EQ(0, mkdir(home_.file(".config").c_str(), 0700));
        ASSERT_EQ(0, mkdir(home_.file(".config/tavrin").c_str(), 0700));
        testsupport::writeFile(home_.file(".config/tavrin/account-swap.journal"), "stage=in\n");
        openUserFiles(nullptr);
        repair_.reset(new testsupport::ScopedEnv("KESTIME_TEST_REPAIR", what));
        startStartupThread();
    }
    // What the module's destroy does with a loaded engine; the library stays,
    // as its own allocations are the process's to the end.
    static void releaseEngine() {
        ASSERT_TRUE(stopStartupThread(kStartupStepStuck));
        e.UnloadResource(-1);
        e.Release();
    }
    // The start-up done with the engine, waited for only while it is stuck.
    static bool leftEngine() {
        const auto deadline = steady_clock::now() + std::chrono::seconds(30);
        while (!startupLeftEngine() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return startupLeftEngine();
    }

    testsupport::TempDir home_;
    testsupport::ScopedEnv homeEnv_{"HOME", home_.path().c_str()};
    std::unique_ptr<testsupport::ScopedEnv> repair_;
};

// A case's name: what the stand-in does, without its figure.
std::string standInName(const ::testing::TestParamInfo<const char*>& info) {
    const std::string what = info.param;
    return what.substr(0, what.find(':'));
}

// 4.5 s of the repair's CPU, 6 s of its log a line a second: each past the
// bound of 3 s without progress, while the start-up thread itself only waits.
class RepairGoesOn : public StartupRepair, public ::testing::WithParamInterface<const char*> {};

TEST_P(RepairGoesOn, KeysWaitForIt) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    start(GetParam());
    EXPECT_TRUE(waitStartupDone(kStartupStepStuck));
    EXPECT_TRUE(e_ok.load());
    releaseEngine();
}

INSTANTIATE_TEST_SUITE_P(Table, RepairGoesOn, ::testing::Values("busy:4500", "talks:6"), standInName);

TEST_F(StartupRepair, ABlockedRepairIsStuckAndTheEndDoesNotWaitForIt) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    start("blocked");
    const steady_clock::time_point began = steady_clock::now();
    EXPECT_FALSE(waitStartupDone(kStartupStepStuck)) << "the key waited until the end of a blocked repair";
    EXPECT_GE(steady_clock::now() - began, kStartupStepStuck);
    stopStartupThread(kStartupStepStuck);
    EXPECT_TRUE(leftEngine()) << "the start-up still waits for the repair";
}

// The last try at fcitx's end after a failed repair: one that computes well
// past kLastRepairTry is waited for and lets the writes go; one blocked is
// given up once it made no progress for kLastRepairTry.
class LastTry : public StartupRepair, public ::testing::WithParamInterface<const char*> {};

TEST_P(LastTry, GoesOnOrIsGivenUp) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    start("fails");
    ASSERT_TRUE(waitStartupDone(kStartupStepStuck));
    ASSERT_EQ(UserFilesGate::State::Failed, UserFilesGate::instance().state());
    // No try of its own between the failure and the end.
    RepairRetry::instance().stop();
    const testsupport::ScopedEnv lastTry("KESTIME_TEST_REPAIR", GetParam());
    lastUserFilesRepair();
    const bool blocked = std::string(GetParam()) == "blocked";
    EXPECT_EQ(!blocked, UserFilesGate::instance().mayWrite()) << GetParam();
    releaseEngine();
}

INSTANTIATE_TEST_SUITE_P(Table, LastTry, ::testing::Values("busy:2500", "blocked"), standInName);

}  // namespace
