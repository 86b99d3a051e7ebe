// The timer wheel, driven tick by tick (no wall-clock timing), plus one check of
// its own thread with a generous deadline.
#include "timewheel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Ticks the wheel `count` times and returns the tick numbers (1-based) on
// which the recorded runs happened.
std::vector<int> runTicks(TimeWheel& wheel, int count, std::vector<int>& runs, int& tick) {
    // tick is raised before each tickHandler, so a task records the 1-based number of the tick it
    // ran on; a copy of `runs` is returned.
    for (int i = 0; i < count; ++i) {
        ++tick;
        wheel.tickHandler();
    }
    return runs;
}

struct InitCase {
    int interval;
    int slots;
    int expected;
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.interval << "x" << c.slots; }

class TimeWheelInit : public testing::TestWithParam<InitCase> {};

TEST_P(TimeWheelInit, RefusesBadSizes) {
    TimeWheel wheel;
    // Tests that call tickHandler themselves pass false as the fourth argument; the one test
    // relying on the wheel's own thread leaves it at its default.
    EXPECT_EQ(GetParam().expected, wheel.InitTimerWheel(GetParam().interval, GetParam().slots, true, false));
}

// A zero or negative interval or slot count gives -1; one slot is enough.
INSTANTIATE_TEST_SUITE_P(Sizes, TimeWheelInit,
                         testing::Values(InitCase{0, 600, -1}, InitCase{1, 0, -1}, InitCase{-1, 10, -1},
                                         InitCase{1, -5, -1}, InitCase{1, 600, 0}, InitCase{3, 1, 0}));

TEST(TimeWheel, SecondInitIsRefused) {
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 10, false, false));
    EXPECT_EQ(-1, wheel.InitTimerWheel(1, 10, false, false));
}

TEST(TimeWheel, AddTaskRefusesBadArguments) {
    TimeWheel idle;
    EXPECT_EQ(-1, idle.AddTask(1, "k", [] {}));  // not started: no slots
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 10, false, false));
    EXPECT_EQ(-1, wheel.AddTask(-1, "k", [] {}));
    EXPECT_EQ(-1, wheel.AddTask(1, "", [] {}));
    // A zero delay is accepted and counted as a task.
    EXPECT_EQ(0, wheel.AddTask(0, "k", [] {}));
    EXPECT_EQ(1u, wheel.taskCount());
}

TEST(TimeWheel, RemoveTaskOfUnknownOrEmptyKeyFails) {
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 10, true, false));
    EXPECT_EQ(-1, wheel.RemoveTask("nobody"));
    EXPECT_EQ(-1, wheel.RemoveTask(""));
}

struct TimingCase {
    const char* name;
    int interval;
    int slots;
    int delay;
    bool cyclic;
    int ticks;                  // how long to run
    std::vector<int> expected;  // ticks on which the task runs
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class TimeWheelTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(TimeWheelTiming, RunsOnExpectedTicks) {
    const TimingCase& c = GetParam();
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(c.interval, c.slots, c.cyclic, false));
    std::vector<int> runs;
    int tick = 0;
    ASSERT_EQ(0, wheel.AddTask(c.delay, "task", [&] { runs.push_back(tick); }));
    EXPECT_EQ(c.expected, runTicks(wheel, c.ticks, runs, tick));
}

// A task runs on tick floor(delay / interval) + 1. For example, interval 2 and delay 5 give 5/2 =
// 2 ticks of wait, so it runs on tick 3. Past a round, delay 25 on 10 slots runs on tick 26. A
// cyclic task repeats after the same number of ticks: 3 gives 4, 7 and 10.
INSTANTIATE_TEST_SUITE_P(Cases, TimeWheelTiming,
                         testing::Values(
                             // The client's heartbeat: first on tick 1001, then every 1000 ticks.
                             TimingCase{"heartbeat", 1, 600, 1000, true, 3500, {1001, 2001, 3001}},
                             TimingCase{"zero_delay_once", 1, 600, 0, false, 50, {1}},
                             TimingCase{"short_once", 1, 10, 5, false, 40, {6}},
                             TimingCase{"past_a_round_once", 1, 10, 25, false, 60, {26}},
                             TimingCase{"delay_in_interval_units", 2, 10, 5, false, 40, {3}},
                             TimingCase{"short_cyclic", 1, 10, 3, true, 12, {4, 7, 10}},
                             // A period that is a multiple of the slot count waits a full round
                             // more, instead of running again within the same tick.
                             TimingCase{"cyclic_zero_delay", 1, 4, 0, true, 10, {1, 5, 9}}),
                         [](const testing::TestParamInfo<TimingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TimeWheel, CurrentIndexWrapsAround) {
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 600, true, false));
    // The index starts at 0 and goes back to 0 after 600 ticks of a 600-slot wheel.
    EXPECT_EQ(0, wheel.currentIndex());
    for (int i = 0; i < 599; ++i) wheel.tickHandler();
    EXPECT_EQ(599, wheel.currentIndex());
    wheel.tickHandler();
    EXPECT_EQ(0, wheel.currentIndex());
}

TEST(TimeWheel, RemovedTaskNeverRuns) {
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 10, true, false));
    int runs = 0;
    ASSERT_EQ(0, wheel.AddTask(3, "hb", [&] { ++runs; }));
    wheel.tickHandler();
    // Removed after one tick, before its due tick 4; a second removal fails because the key is
    // gone.
    EXPECT_EQ(0, wheel.RemoveTask("hb"));
    EXPECT_EQ(-1, wheel.RemoveTask("hb"));
    for (int i = 0; i < 30; ++i) wheel.tickHandler();
    EXPECT_EQ(0, runs);
    EXPECT_EQ(0u, wheel.taskCount());
}

TEST(TimeWheel, RemovingAfterARunStopsTheCycle) {
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 10, true, false));
    int runs = 0;
    ASSERT_EQ(0, wheel.AddTask(2, "hb", [&] { ++runs; }));
    // Delay 2 runs on tick 3, and the cyclic task is then re-armed under the same key.
    for (int i = 0; i < 3; ++i) wheel.tickHandler();
    ASSERT_EQ(1, runs);
    EXPECT_EQ(0, wheel.RemoveTask("hb"));  // the re-armed task is found in its new slot
    for (int i = 0; i < 30; ++i) wheel.tickHandler();
    EXPECT_EQ(1, runs);
}

TEST(TimeWheel, DueTasksOfOneSlotRunInAppendOrder) {
    TimeWheel wheel;
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 8, false, false));
    std::string order;
    for (const char* key : {"a", "b", "c", "d"}) {
        // Four tasks with the same delay share one slot and are all due on tick 3.
        ASSERT_EQ(0, wheel.AddTask(2, key, [&order, key] { order += key; }));
    }
    for (int i = 0; i < 3; ++i) wheel.tickHandler();
    EXPECT_EQ("abcd", order);
}

TEST(TimeWheel, OwnThreadTicksAndStops) {
    TimeWheel wheel;
    std::mutex mutex;
    std::condition_variable cv;
    bool ran = false;
    // No tickHandler call here: the wheel's own thread must run the zero-delay task, and the
    // 60-second wait keeps a stalled thread from hanging the test.
    ASSERT_EQ(0, wheel.InitTimerWheel(1, 4, false));
    ASSERT_EQ(0, wheel.AddTask(0, "once", [&] {
        std::lock_guard<std::mutex> guard(mutex);
        ran = true;
        cv.notify_all();
    }));
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return ran; }));
    }
    wheel.Stop();  // joins; a second Stop is harmless
    wheel.Stop();
}

}  // namespace
