/*
 * These tests cover SelectionNotifier, which hands an "imeSelect" notice to a send function on its
 * own thread so that notify returns at once. A notice with select true is resent after each period
 * while the sender answers 1, for at most five sends in all. A newer notice replaces pending
 * retries, and stop ends the retries without waiting out the period. RecordingSender plays the
 * panel's send function: it records each notice under one mutex and can hold sends back to show
 * that notify never waits.
 */
#include "selection_notifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Records every notice it is asked to send and answers from a script
// (0 queued, 1 panel not connected); the last answer repeats.
class RecordingSender {
public:
    explicit RecordingSender(std::vector<int> answers) : answers_(std::move(answers)) {}

    // The entry is counted and waiters are woken before blocking, so a test can see that a send
    // has started while it is held. The answer is picked by the send's position, and the last one
    // repeats: the script {1,1,0} answers 1,1,0,0. An empty script always answers 0.
    int operator()(ImeParamsBody& body) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return !blocked_; });
        sent_.push_back(body);
        const size_t i = sent_.size() - 1;
        cv_.notify_all();
        return answers_.empty() ? 0 : answers_[i < answers_.size() ? i : answers_.size() - 1];
    }

    // Waits (bounded, for a stuck thread) until `count` notices were sent.
    bool waitSent(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return sent_.size() >= count; });
    }
    // Counts sends that have begun, including those still held by block(true).
    bool waitEntered(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return entered_ >= count; });
    }
    // Returns a copy so the caller can read it without holding the lock.
    std::vector<ImeParamsBody> sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    // Every waiter is woken so that a held send rechecks blocked_.
    void block(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        blocked_ = on;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> answers_;
    std::vector<ImeParamsBody> sent_;
    bool blocked_ = false;
    size_t entered_ = 0;
};

// `expectedSends` is how many times the first notice is sent, given the scripted `answers`.
struct RoundCase {
    bool select;
    std::vector<int> answers;
    size_t expectedSends;
};

class NotifierRoundsTest : public ::testing::TestWithParam<RoundCase> {};

// Traces: {1} gives five sends and then stops; {1,1,0} stops at the third. Any answer other than
// 1, such as 0 or 255, stops after one send. A notice with select false is sent once, even when
// answered 1.
TEST_P(NotifierRoundsTest, SendsUntilTakenAtMostFiveTimes) {
    const RoundCase& c = GetParam();
    RecordingSender rec(c.answers);
    {
        SelectionNotifier notifier([&](ImeParamsBody& b) { return rec(b); }, 1);
        notifier.notify(c.select);
        ASSERT_TRUE(rec.waitSent(c.expectedSends));
        // A later notice shows the rounds of the first one have ended.
        notifier.notify(!c.select);
        ASSERT_TRUE(rec.waitSent(c.expectedSends + 1));
        notifier.stop();
    }
    const std::vector<ImeParamsBody> sent = rec.sent();
    for (size_t i = 0; i < c.expectedSends; ++i) {
        EXPECT_EQ(c.select ? "true" : "false", sent[i].params.at("select")) << i;
    }
    EXPECT_EQ(c.select ? "false" : "true", sent[c.expectedSends].params.at("select"));
}

INSTANTIATE_TEST_SUITE_P(Answers, NotifierRoundsTest,
                         ::testing::Values(RoundCase{true, {1}, 5}, RoundCase{true, {0}, 1},
                                           RoundCase{true, {1, 1, 0}, 3}, RoundCase{true, {255}, 1},
                                           RoundCase{false, {1}, 1}, RoundCase{false, {0}, 1}));

TEST(SelectionNotifierTest, NoticeHasThePanelsForm) {
    const ImeParamsBody n = SelectionNotifier::makeNotice(true);
    EXPECT_EQ("Qimpanel", n.clientname);
    EXPECT_EQ("imeSelect", n.command);
    ASSERT_EQ(1u, n.params.size());
    EXPECT_EQ("true", n.params.at("select"));
    EXPECT_FALSE(n.response);
    EXPECT_EQ(0, n.errcode);
    EXPECT_TRUE(n.data.empty());
    EXPECT_TRUE(n.errstr.empty());
    EXPECT_FALSE(n.flag);
    EXPECT_EQ("false", SelectionNotifier::makeNotice(false).params.at("select"));
}

// The first "true" send is held inside the sender while "false" is queued. Once the sender is
// released, only two sends occur, even though answer 1 would retry "true".
TEST(SelectionNotifierTest, NotifyNeverWaitsForTheSender) {
    RecordingSender rec({1});
    rec.block(true);  // the panel's send hangs
    SelectionNotifier notifier([&](ImeParamsBody& b) { return rec(b); }, 1);
    notifier.notify(true);  // returns although nothing could be sent
    ASSERT_TRUE(rec.waitEntered(1));
    notifier.notify(false);
    EXPECT_TRUE(rec.sent().empty());
    rec.block(false);
    ASSERT_TRUE(rec.waitSent(2));
    notifier.stop();
    // The newest state wins: the retries of "true" gave way to "false".
    EXPECT_EQ("false", rec.sent().back().params.at("select"));
}

// The 60000 period leaves a retry pending when stop is called. stop returns without waiting for
// it, and a later notify starts sending again.
TEST(SelectionNotifierTest, StopEndsRetriesAndNotifyRestarts) {
    RecordingSender rec({1});
    SelectionNotifier notifier([&](ImeParamsBody& b) { return rec(b); }, 60000);
    notifier.notify(true);
    ASSERT_TRUE(rec.waitSent(1));
    notifier.stop();  // must not wait out the 60 s retry period
    EXPECT_EQ(1u, rec.sent().size());
    notifier.notify(false);
    ASSERT_TRUE(rec.waitSent(2));
}

}  // namespace
