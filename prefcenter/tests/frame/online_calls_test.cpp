// The call worker when the program closes, against a service that takes the
// connection and never answers: the running call is given up, the calls queued
// behind it are dropped, and no answer reaches the GUI thread afterwards. The
// library's limits are set far beyond the test's, so a call that was not given
// up would hang the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <atomic>
#include <memory>

#include "nimbo_api.h"
#include "onlinecalls.h"
#include "silent_service.h"
#include "test_support.h"

namespace {

TEST(prefcenterOnlineCalls, FinishGivesUpTheRunningCall) {
    testsupport::SilentService silent;
    testsupport::ScopedEnv resources("NIMBO_RESOURCE_HOST", silent.host().c_str());
    testsupport::ScopedEnv connect("NIMBO_CONNECT_TIMEOUT", "9999");
    testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", "9999");
    testsupport::ScopedEnv total("NIMBO_CALL_TIMEOUT", "9999");

    QObject receiver;
    auto rc = std::make_shared<int>(1);
    auto queuedRan = std::make_shared<bool>(false);
    int answers = 0;
    OnlineCalls* calls = OnlineCalls::process();
    calls->run(
        &receiver,
        [rc](const std::atomic<bool>& cancel) {
            ZqAreaThesaurusCtgResponse response;
            *rc = NimboApi::getAreaThesaurusCtg(response, cancel);
        },
        [&answers] { ++answers; });
    calls->run(
        &receiver, [queuedRan](const std::atomic<bool>&) { *queuedRan = true; }, [&answers] { ++answers; });
    ASSERT_TRUE(silent.awaitCaller(20000));

    calls->finish();
    EXPECT_EQ(*rc, -1);
    EXPECT_FALSE(*queuedRan);
    QApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

}  // namespace
