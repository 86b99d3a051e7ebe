// The background program's switch and period: the test build's module reads them
// from the environment, the installed module never does. The repair program's
// path is the build's own.
#include "module_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

struct BackgroundCase {
    const char* switchValue;  // KESTIME_TEST_BACKGROUND; null: unset
    const char* periodValue;  // KESTIME_TEST_BACKGROUND_PERIOD; null: unset
    bool runs;                // in the test build
    long testPeriod;          // seconds, in the test build
};

const BackgroundCase kCases[] = {
    {nullptr, nullptr, false, 3600}, {"1", nullptr, true, 3600}, {"0", "5", false, 5},
    {"yes", nullptr, false, 3600},   {"1", "5", true, 5},        {"1", "0", true, 3600},
    {"1", "-5", true, 3600},         {"1", "5s", true, 3600},    {"1", "", true, 3600},
    {"1", "3600", true, 3600},       {"1", "3601", true, 3600},  {"1", "99999999999999999999", true, 3600},
};

TEST(ModulePaths, BackgroundProgramAndPeriod) {
    for (const BackgroundCase& c : kCases) {
        testsupport::ScopedEnv on("KESTIME_TEST_BACKGROUND", c.switchValue);
        testsupport::ScopedEnv period("KESTIME_TEST_BACKGROUND_PERIOD", c.periodValue);
        const std::string what = std::string(c.switchValue ? c.switchValue : "(unset)") + " / " +
                                 (c.periodValue ? c.periodValue : "(unset)");
#ifdef KESTIME_BACKGROUND_FROM_ENV
        EXPECT_EQ(std::string(modpaths::backgroundProgram()), c.runs ? KESTIME_NIMBO_PROGRAM : "") << what;
        EXPECT_EQ(modpaths::backgroundPeriodSeconds(), c.testPeriod) << what;
#else
        EXPECT_EQ(std::string(modpaths::backgroundProgram()), "/usr/bin/kestime-nimbo") << what;
        EXPECT_EQ(modpaths::backgroundPeriodSeconds(), 3600) << what;
#endif
    }
}

// The repair program is the installed one, never one the environment names.
TEST(ModulePaths, RepairProgram) {
    testsupport::ScopedEnv path("PATH", "/tmp");
    EXPECT_EQ(std::string(modpaths::repairProgram()), "/usr/libexec/kestime/kestime-userfiles-repair");
}

}  // namespace
