// The port's publication with a port file that takes no write for a while:
// what is written, in which order, and that a port that landed ends the tries.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "portpublisher.h"

namespace {

// A port file whose first `failures` writes fail; it records every write.
class FlakyPortFile {
public:
    explicit FlakyPortFile(size_t failures) : failures_(failures) {}

    bool write(int port) {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.push_back(port);
        changed_.notify_all();
        return writes_.size() > failures_;
    }
    // Waits until there are `count` writes; a fault gives up after a minute,
    // so it fails the test instead of hanging it.
    void waitForWrites(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(1), [&] { return writes_.size() >= count; });
    }
    std::vector<int> writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> writes_;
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
                      PublishCase{"WrittenAgainUntilItLands", 2, {4000}, false, {4000, 4000, 4000}},
                      PublishCase{
                          "ANewerPortWaitingIsTheOneWritten", 2, {4000, 5000}, false, {4000, 5000, 5000}},
                      PublishCase{"ANewerPortThatLandedEndsTheTries", 1, {4000, 5000}, true, {4000, 5000}}),
    [](const ::testing::TestParamInfo<PublishCase>& info) { return info.param.name; });

}  // namespace
