// The built program started twice with the same TMPDIR: the second start
// writes "prefcenter is already running!" and ends with 0 while the first
// keeps running. The password database is redirected (nss_wrapper), so the
// crash-dump folder lands in the test's own home.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <string>

#include "gui_test_support.h"

TEST(prefcenterSingleInstance, SecondStartReportsAndEnds) {
    guitest::RunningProgram first(KESTIME_PROGRAM_PREFCENTER);
    ASSERT_TRUE(first.started());
    // The window's settings store opens only after the instance key is held.
    const bool up = first.waitForOutput("AppConfiguration | settings file");
    ASSERT_TRUE(up && first.running()) << first.output();

    // The exit code is -1 unless the program ended normally.
    const guitest::ProgramResult second = guitest::runProgram(KESTIME_PROGRAM_PREFCENTER);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("prefcenter is already running!"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("AppConfiguration | settings file"), std::string::npos);
    EXPECT_TRUE(first.running());

    // The first start installed its crash hook under the redirected home.
    EXPECT_EQ(guitest::passwordHome(), guitest::privateHome());
    EXPECT_TRUE(
        QDir(QString::fromStdString(guitest::passwordHome()) + "/.cache/tavrin/dump/prefcenter").exists());

    first.stop();
    EXPECT_FALSE(first.running());
}
