// The built program, started twice in the test's private HOME and TMPDIR: the
// second start reports the running one and ends with 0 without a window. The
// password database points at that HOME, so the program's settings and crash
// dumps go there.
#include <gtest/gtest.h>

#include <string>

#include "gui_test_support.h"

namespace {

TEST(inkpadProgram, SecondStartReportsTheFirst) {
    const std::string home = guitest::privateHome();
    ASSERT_FALSE(home.empty());
    ASSERT_EQ(home, guitest::passwordHome());

    guitest::RunningProgram first(KESTIME_PROGRAM_INKPAD);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForOutput("main | inkpad window shown")) << first.output();
    ASSERT_TRUE(first.running()) << first.output();

    const guitest::ProgramResult second = guitest::runProgram(KESTIME_PROGRAM_INKPAD);
    EXPECT_EQ(0, second.exitCode) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("inkpad is already running!")) << second.output;
    EXPECT_EQ(std::string::npos, second.output.find("main | inkpad window shown")) << second.output;
    EXPECT_TRUE(first.running()) << first.output();

    // The crash-dump folder and the pen defaults went into the redirected home.
    EXPECT_TRUE(testsupport::fileExists(home + "/.cache/tavrin/dump/inkpad"));
    const std::string settings = testsupport::readFile(home + "/.config/tavrin/inputmethod.ini");
    EXPECT_NE(std::string::npos, settings.find("paint_color=1")) << settings;
    EXPECT_NE(std::string::npos, settings.find("auto_sync_userdict_enable=false")) << settings;
}

}  // namespace
