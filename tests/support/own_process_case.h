// Code that does its work once per process and keeps what it found (the log
// opened at start, a settings singleton, a crash handler installed once) is
// tested by cases that each need a process of their own. ctest gives every
// case one; when the program runs whole, such a case starts the program again
// for itself alone and takes its result.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// true when the current case ran in a process started for it alone (its
// output is printed there and a failure fails the case here): the caller
// returns at once. false when this process runs this case alone: the caller
// goes on with the case.
inline bool ranInAProcessOfItsOwn() {
    const ::testing::UnitTest* tests = ::testing::UnitTest::GetInstance();
    if (tests->test_to_run_count() == 1) return false;
    const ::testing::TestInfo* info = tests->current_test_info();
    std::vector<std::string> words = {
        "/proc/self/exe", std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
        "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    fflush(stdout);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start the test program again for " << words[1];
        return true;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the case failed in a process of its own (its output is above), status " << status;
    return true;
}

}  // namespace testsupport
