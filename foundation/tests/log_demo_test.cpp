// The demo program opens the module's log under a temporary HOME; every line
// it leaves must be a well-formed log line or part of a banner.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "log_test_helpers.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

int runProgram(const char* path) {
    pid_t pid = fork();
    if (pid == 0) {
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DongleLogDemo, LeavesWellFormedModuleLog) {
    TempDir tmp;
    ScopedEnv home("HOME", tmp.path().c_str());
    ASSERT_EQ(runProgram(DONGLE_LOG_DEMO), 0);
    const std::string log = tmp.file(".cache/tavrin/ime/fcitx-kestime.log");
    ASSERT_TRUE(testsupport::fileExists(log));
    const std::vector<std::string> lines = logtest::readLines(log);
    const std::regex format = logtest::lineRegex();
    int logged = 0;
    for (const std::string& line : lines) {
        if (logtest::isBannerLine(line)) continue;
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        ++logged;
    }
    // Three opener warnings, four lines of main, three rounds of enter, debug, leave.
    EXPECT_EQ(logged, 3 + 5 + 9);
    EXPECT_EQ(testsupport::readFile(log).back(), '\n');
}

}  // namespace
