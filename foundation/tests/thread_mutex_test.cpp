#include "thread_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what a guard does to its lock.
struct RecordingLock {
    int acquired = 0;
    int released = 0;
    int acquire(int) {
        ++acquired;
        return 0;
    }
    int release() {
        ++released;
        return 0;
    }
};

TEST(ThreadMutex, SameThreadLocksTwiceWithoutDeadlock) {
    thread_mutex m;
    m.acquire(-1);
    m.acquire(-1);
    m.release();
    m.release();
    // Free again: another thread gets it and finishes.
    std::thread other([&] { mutex_guard<thread_mutex> g(m); });
    other.join();
}

// The other thread may only get the lock after the second release: the order of
// the events it and the holder write (under the lock) proves it.
TEST(ThreadMutex, OtherThreadWaitsForLastRelease) {
    thread_mutex m;
    std::vector<std::string> events;
    std::atomic<bool> starting{false};

    m.lock();
    m.lock();
    std::thread other([&] {
        starting = true;
        mutex_guard<thread_mutex> g(m);
        events.push_back("other acquired");
    });
    while (!starting) std::this_thread::yield();
    m.unlock();
    // Give the waiting thread every chance to slip in if one release freed the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    events.push_back("holder still holds");
    m.unlock();
    other.join();

    const std::vector<std::string> expected{"holder still holds", "other acquired"};
    EXPECT_EQ(events, expected);
}

TEST(ThreadMutex, OpenReplacesHeldMutexWithUnlockedOne) {
    thread_mutex m;
    m.lock();
    EXPECT_EQ(m.open(nullptr), 0);
    std::thread other([&] { mutex_guard<thread_mutex> g(m); });
    other.join();  // would hang if the new mutex were still held
}

TEST(ThreadMutex, CloseTwiceIsHarmlessAndOpenRestores) {
    thread_mutex m;
    EXPECT_EQ(m.close(), 0);
    EXPECT_EQ(m.close(), 0);
    EXPECT_EQ(m.acquire(-1), 0);  // no mutex: nothing to lock, no crash
    EXPECT_EQ(m.release(), 0);
    EXPECT_EQ(m.open("ignored"), 0);
    mutex_guard<thread_mutex> g(m);
}

struct GuardCase {
    const char* name;
    bool nullLock;
    bool byPointer;
    int expectInside;
    int expectAfter;
};

class MutexGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(MutexGuardTest, LocksForTheScopeOnly) {
    const GuardCase& c = GetParam();
    RecordingLock lock;
    {
        if (c.byPointer) {
            mutex_guard<RecordingLock> g(c.nullLock ? nullptr : &lock);
            EXPECT_EQ(lock.acquired, c.expectInside);
            EXPECT_EQ(lock.released, 0);
        } else {
            mutex_guard<RecordingLock> g(lock);
            EXPECT_EQ(lock.acquired, c.expectInside);
            EXPECT_EQ(lock.released, 0);
        }
    }
    EXPECT_EQ(lock.acquired, c.expectInside);
    EXPECT_EQ(lock.released, c.expectAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, MutexGuardTest,
                         ::testing::Values(GuardCase{"reference", false, false, 1, 1},
                                           GuardCase{"pointer", false, true, 1, 1},
                                           GuardCase{"null", true, true, 0, 0}),
                         [](const ::testing::TestParamInfo<GuardCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
