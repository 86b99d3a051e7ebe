/*
 * Exercises the process-wide MainThreadQueue. post hands over a task from any thread, eventFd
 * turns readable while tasks wait, and drain runs them in post order on the calling thread. Until
 * attachWatch is called, post refuses tasks and returns false. detach drops whatever still waits.
 * Each test that attaches passes null, drains by hand as a main loop would, and detaches at its
 * end.
 */
#include "main_thread_queue.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A zero timeout makes poll report readiness right now without blocking the test.
bool readable(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Each test runs in its own process, so the singleton starts detached.
TEST(MainThreadQueueTest, DropsTasksUntilAMainLoopIsAttached) {
    MainThreadQueue& q = MainThreadQueue::instance();
    bool ran = false;
    // Nothing is queued while detached, so pending stays 0 and a later drain has nothing to run.
    EXPECT_FALSE(q.post([&] { ran = true; }));
    EXPECT_EQ(0u, q.pending());
    q.drain();
    EXPECT_FALSE(ran);
}

TEST(MainThreadQueueTest, RunsPostedTasksInOrderOnTheDrainingThread) {
    MainThreadQueue& q = MainThreadQueue::instance();
    q.attachWatch(nullptr);
    ASSERT_GE(q.eventFd(), 0);
    EXPECT_FALSE(readable(q.eventFd()));

    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread sender([&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(q.post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            }));
        }
    });
    // Joining first guarantees that all three posts are done before the fd and the count are
    // checked.
    sender.join();
    EXPECT_TRUE(readable(q.eventFd())) << "the main loop's fd wakes up";
    EXPECT_EQ(3u, q.pending());
    q.drain();
    EXPECT_FALSE(readable(q.eventFd())) << "drained: the fd is quiet again";
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    // Every task ran on this thread, the one calling drain, not on the sender that posted it.
    for (auto id : threads) EXPECT_EQ(std::this_thread::get_id(), id);
    q.detach();
}

TEST(MainThreadQueueTest, ThrowingTaskDoesNotStopTheOthers) {
    MainThreadQueue& q = MainThreadQueue::instance();
    q.attachWatch(nullptr);
    int ran = 0;
    // drain keeps the exception inside, so the next task still runs and the test goes on.
    q.post([] { throw std::runtime_error("boom"); });
    q.post([&] { ++ran; });
    q.drain();
    EXPECT_EQ(1, ran);
    q.detach();
}

TEST(MainThreadQueueTest, TaskMayPostForTheNextRound) {
    MainThreadQueue& q = MainThreadQueue::instance();
    q.attachWatch(nullptr);
    int ran = 0;
    // A task posted during a drain waits for the next round, yet the fd turns readable again so a
    // loop would drain once more.
    q.post([&] { q.post([&] { ++ran; }); });
    q.drain();
    EXPECT_EQ(0, ran);
    EXPECT_TRUE(readable(q.eventFd()));
    q.drain();
    EXPECT_EQ(1, ran);
    q.detach();
}

TEST(MainThreadQueueTest, DetachDropsWaitingTasks) {
    MainThreadQueue& q = MainThreadQueue::instance();
    q.attachWatch(nullptr);
    bool ran = false;
    q.post([&] { ran = true; });
    // Detaching with a task still queued discards it, so the following drain runs nothing.
    q.detach();
    EXPECT_FALSE(q.attached());
    q.drain();
    EXPECT_FALSE(ran);
}

}  // namespace
