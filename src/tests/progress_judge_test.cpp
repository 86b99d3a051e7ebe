// The start-up's judgement of a thread that goes on, on the thread's state
// and times as the kernel would give them: a wait for the start-up looks at
// the thread every 750 ms and takes it for stuck after 3 s without progress.
#include "progress_judge.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = ProgressJudge::Clock;

const milliseconds kLookEvery{750};
const milliseconds kBound{3000};
const int kNever = -1;

// What the kernel shows of the thread `ms` after its last step.
typedef std::function<void(int ms, ThreadLook& look)> Kernel;

// The thread's last step at 0, then looks every 750 ms from `firstMs` on;
// the moment a wait finds it stuck, or kNever up to `untilMs`.
int foundStuckAt(const Kernel& kernel, int firstMs, int untilMs) {
    const Clock::time_point start = Clock::now();
    ProgressJudge judge(kLookEvery);
    ThreadLook step;
    step.at = start;
    step.runnable = true;  // the thread is running at its own step
    judge.progressed(step);
    for (int ms = firstMs; ms <= untilMs; ms += static_cast<int>(kLookEvery.count())) {
        ThreadLook look;
        look.at = start + milliseconds(ms);
        kernel(ms, look);
        judge.look(look);
        if (judge.stuck(look.at, kBound)) return ms;
    }
    return kNever;
}

// Asleep, waking up every `everyMs`; each wake-up runs 50 us after waiting
// `waitMs` for a CPU. Caught ready at the look at `readyAt` (none when
// negative).
Kernel asleepWithWakeUps(int readyAt = -1, int everyMs = 1000, int waitMs = 5) {
    return [=](int ms, ThreadLook& look) {
        const int wakeUps = ms / everyMs;
        look.runnable = ms == readyAt;
        look.ran = microseconds(50) * wakeUps;
        look.waited = milliseconds(waitMs) * wakeUps;
    };
}

Kernel readyAllAlong() {
    return [](int, ThreadLook& look) { look.runnable = true; };
}

struct JudgeCase {
    const char* name;
    const char* what;
    Kernel kernel;
    int firstMs;  // the first look after the last step
    int stuckAt;  // kNever: goes on up to 12 s
};

class ProgressJudgeTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(ProgressJudgeTest, FindsStuckOnlyAThreadThatNeitherRunsNorWaitsToRun) {
    const JudgeCase& c = GetParam();
    EXPECT_EQ(c.stuckAt, foundStuckAt(c.kernel, c.firstMs, 12000)) << c.what;
}

const JudgeCase kCases[] = {
    {"blocked", "blocked", [](int, ThreadLook&) {}, 750, 3000},
    {"asleepWakingEverySecond", "asleep, a wake-up a second waiting 5 ms for a CPU (15 ms in 3 s)",
     asleepWithWakeUps(), 750, 3000},
    {"asleepWakingOftenOnABusyMachine",
     "asleep, a wake-up every 250 ms waiting 10 ms for a CPU (120 ms in 3 s)", asleepWithWakeUps(-1, 250, 10),
     750, 3000},
    {"asleepCaughtReadyOnce", "asleep, caught waiting for a CPU at one look", asleepWithWakeUps(1500), 750,
     3000},
    {"asleepCaughtReadyAtTheBound", "asleep, caught waiting for a CPU at the look that would find it stuck",
     asleepWithWakeUps(3000), 750, 3750},
    {"readyAllAlongWithoutCpu", "ready to run all along with no CPU time, on a very busy machine",
     readyAllAlong(), 750, kNever},
    {"readyThenBlocked", "ready to run all along for 4.5 s, then blocked",
     [](int ms, ThreadLook& look) { look.runnable = ms <= 4500; }, 750, 7500},
    {"starvedWithItsWaitsCounted",
     "starved: ready all along, given the CPU for 4 ms every 3 s, its wait counted then",
     [](int ms, ThreadLook& look) {
         look.runnable = true;
         look.ran = milliseconds(4) * (ms / 3000);
         look.waited = milliseconds(2996) * (ms / 3000);
     },
     750, kNever},
    {"waitsCountedBetweenShortBlocks",
     "reading a mapped file on a busy machine: every 250 ms blocked 50 ms for a page, then 199 ms ready "
     "waiting for a CPU and 1 ms running; seen blocked at every look",
     [](int ms, ThreadLook& look) {
         look.ran = milliseconds(1) * (ms / 250);
         look.waited = milliseconds(199) * (ms / 250);
     },
     750, kNever},
    {"runningOnAQuietMachine", "running on a quiet machine",
     [](int ms, ThreadLook& look) {
         look.runnable = true;
         look.ran = milliseconds(ms);
     },
     750, kNever},
    {"runningWithoutStateOrWaits", "running, where the kernel tells neither its state nor its waits",
     [](int ms, ThreadLook& look) { look.ran = milliseconds(ms); }, 750, kNever},
    {"readyAtALateFirstLook", "first looked at 10 s after its last step, ready all along", readyAllAlong(),
     10000, kNever},
    {"asleepAtALateFirstLook", "first looked at 10 s after its last step, asleep", asleepWithWakeUps(), 10000,
     10000},
    {"caughtReadyAtALateFirstLook", "first looked at 10 s after its last step, caught in a wake-up",
     asleepWithWakeUps(10000), 10000, 10750},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgressJudgeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JudgeCase>& info) { return info.param.name; });

// Keys typed fast look at the thread far more often than every 750 ms: two
// looks within one short wake-up of a sleeping thread do not make it ready
// all along.
TEST(ProgressJudgeLooks, TwoLooksWithinOneWakeUpAreNotProgress) {
    ProgressJudge judge(kLookEvery);
    const Clock::time_point start = Clock::now();
    ThreadLook step;
    step.at = start;
    judge.progressed(step);
    ThreadLook look;
    look.runnable = true;
    for (int ms : {2000, 2005, 2010}) {
        look.at = start + milliseconds(ms);
        EXPECT_FALSE(judge.look(look)) << ms;
    }
    look.runnable = false;
    look.at = start + milliseconds(3000);
    judge.look(look);
    EXPECT_TRUE(judge.stuck(look.at, kBound));
    EXPECT_EQ(start, judge.progressAt());
}

}  // namespace
