// The built program started twice in the same session: the second start says
// so and ends with 0 while the first keeps running.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <string>

#include "firstrun_test_env.h"
#include "gui_test_support.h"

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(firstrunInstance, SecondStartSaysAlreadyRunningAndExitsZero) {
    // The programs find their home through the password database: it must be
    // the test's private HOME, so the real home stays untouched.
    ASSERT_EQ(guitest::passwordHome(), guitest::privateHome());
    const QString settings = firstruntest::settingsPath();
    unsetenv("XDG_CACHE_HOME");

    guitest::RunningProgram first(KESTIME_PROGRAM_FIRSTRUN);
    ASSERT_TRUE(first.started());
    // The window reads the settings only after the instance key is held.
    ASSERT_TRUE(first.waitForOutput("AppConfiguration | settings file")) << first.output();
    EXPECT_FALSE(contains(first.output(), "already running"));

    // exitCode is -1 unless the program ended normally.
    const guitest::ProgramResult second = guitest::runProgram(KESTIME_PROGRAM_FIRSTRUN);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(contains(second.output, "firstrun is already running!")) << second.output;
    EXPECT_FALSE(contains(second.output, "AppConfiguration")) << second.output;

    EXPECT_TRUE(first.running());
    first.stop();
    // The settings and the crash-dump folder went to the private home.
    EXPECT_TRUE(QFile::exists(settings));
    EXPECT_TRUE(QDir(QDir::homePath() + "/.cache/tavrin/dump/firstrun").exists());
}

}  // namespace
