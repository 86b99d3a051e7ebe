// The port's publication with a port file that takes no write for a while:
// what is written, in which order, and that a port that landed ends the tries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "portpublisher.h"

namespace {

// A port file whose first `failures` writes fail; it records every write and
// holds the port of the last one that landed.
class FlakyPortFile {
public:
    explicit FlakyPortFile(size_t failures) : failures_(failures) {}

    bool write(int port) {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.push_back(port);
        const bool landed = writes_.size() > failures_;
        if (landed) held_ = port;
        changed_.notify_all();
        return landed;
    }
    // Waits until there are `count` writes; a fault gives up after a minute,
    // so it fails the test instead of hanging it.
    void waitForWrites(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(1), [&] { return writes_.size() >= count; });
    }
    // Waits until the file holds `port`, with the same bound for a fault.
    void waitUntilItHolds(int port) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(1), [&] { return held_ == port; });
    }
    std::vector<int> writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }
    // The port the file holds; 0 while no write landed.
    int held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    // The writes from this one on land.
    size_t firstLanding() const { return failures_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> writes_;
    int held_ = 0;
    const size_t failures_;
};

struct PublishCase {
    const char* name;
    size_t failures;          // the first writes that fail
    std::vector<int> ports;   // published in turn
    bool landedAtOnce;        // the last publish landed on the caller's thread
    std::vector<int> writes;  // every write, once the last port landed
};

void PrintTo(const PublishCase& c, std::ostream* os) { *os << c.name; }

class PortPublication : public ::testing::TestWithParam<PublishCase> {};

TEST_P(PortPublication, TheNewestPortLandsLastAndNothingIsWrittenAfterIt) {
    const PublishCase& c = GetParam();
    FlakyPortFile file(c.failures);
    {
        PortPublisher publisher([&file](int port) { return file.write(port); });
        bool landed = false;
        for (int port : c.ports) landed = publisher.publish(port);
        EXPECT_EQ(landed, c.landedAtOnce);
        EXPECT_EQ(publisher.pending(), !c.landedAtOnce);
        file.waitForWrites(c.writes.size());
        // The publisher's end joins its thread: a write still to come would be in by then.
    }
    EXPECT_EQ(file.writes(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortPublication,
    ::testing::Values(PublishCase{"LandsAtOnce", 0, {4000}, true, {4000}},
                      PublishCase{"WrittenAgainUntilItLands", 2, {4000}, false, {4000, 4000, 4000}}),
    [](const ::testing::TestParamInfo<PublishCase>& info) { return info.param.name; });

// A newer port published while an older one waits for its next try. What the
// writes are depends on whether that try came before the newer publish: checked
// is what holds either way.
struct NewerPortCase {
    const char* name;
    size_t failures;                  // the first writes that fail
    std::chrono::milliseconds pause;  // between the two publishes
};

void PrintTo(const NewerPortCase& c, std::ostream* os) { *os << c.name; }

// Past the first wait before a try: the older port is tried again before the newer is published.
const std::chrono::milliseconds kPastTheFirstTry = RetryDelay::kFirst + std::chrono::milliseconds(200);
const int kOlder = 4000;
const int kNewer = 5000;

class ANewerPort : public ::testing::TestWithParam<NewerPortCase> {};

TEST_P(ANewerPort, LandsLastAndNothingIsWrittenAfterIt) {
    const NewerPortCase& c = GetParam();
    FlakyPortFile file(c.failures);
    {
        PortPublisher publisher([&file](int port) { return file.write(port); });
        EXPECT_FALSE(publisher.publish(kOlder));
        std::this_thread::sleep_for(c.pause);
        if (publisher.publish(kNewer)) {
            EXPECT_EQ(kNewer, file.held());
            EXPECT_FALSE(publisher.pending()) << "a port that landed ends the tries";
        }
        file.waitUntilItHolds(kNewer);
        // The publisher's end joins its thread: a write still to come would be in by then.
    }
    const std::vector<int> writes = file.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(kNewer, file.held());
    EXPECT_EQ(kNewer, writes.back()) << "the newest port is the last write";
    EXPECT_GT(writes.size(), file.firstLanding()) << "and it landed";
    // It landed once: nothing was written after it.
    const auto landings = writes.begin() + std::min(file.firstLanding(), writes.size());
    EXPECT_EQ(1, std::count(landings, writes.end(), kNewer));
    // Once the newer port was written, the older one never was again.
    EXPECT_EQ(0, std::count(std::find(writes.begin(), writes.end(), kNewer), writes.end(), kOlder));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ANewerPort,
    ::testing::Values(NewerPortCase{"AtOnceLands", 1, std::chrono::milliseconds(0)},
                      NewerPortCase{"AtOnceWaitsAndIsTheOneWritten", 2, std::chrono::milliseconds(0)},
                      NewerPortCase{"AfterTheOlderLandedLands", 1, kPastTheFirstTry},
                      NewerPortCase{"AfterTheOlderFailedAgainLands", 2, kPastTheFirstTry},
                      NewerPortCase{"AfterTheOlderFailedAgainWaitsAndIsTheOneWritten", 3, kPastTheFirstTry}),
    [](const ::testing::TestParamInfo<NewerPortCase>& info) { return info.param.name; });

}  // namespace
