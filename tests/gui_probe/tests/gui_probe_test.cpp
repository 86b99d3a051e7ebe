// The GUI test support, shown on gui_probe: private folders, the redirected
// password-database home, a second start of a single-instance program, and
// the probe's window offscreen.
#include <gtest/gtest.h>

#include <DTitlebar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "dragpad.h"
#include "dump_tool.h"
#include "gui_test_support.h"
#include "kestime_test_paths.h"
#include "probewindow.h"

namespace {

// rfind starting at position 0 can only match at index 0, e.g. "abc".rfind("ab", 0) is 0 and
// "xab".rfind("ab", 0) is npos.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The private home lies under the build folder, and both the password-database home and CTools
// resolve to it.
TEST(GuiTestSupport, PasswordDatabaseHomeIsThePrivateHome) {
    const std::string home = guitest::privateHome();
    ASSERT_FALSE(home.empty());
    EXPECT_TRUE(startsWith(home, std::string(KESTIME_BINARY_DIR) + "/test-tmp/gui-home-")) << home;
    EXPECT_EQ(home, guitest::passwordHome());
    EXPECT_EQ(home, CTools::get_current_user_dir());
    const std::string tmp = guitest::privateTmp();
    EXPECT_TRUE(startsWith(tmp, std::string(KESTIME_BINARY_DIR) + "/test-tmp/gui-tmp-")) << tmp;
}

// The first copy must print its ready line before the second start, so that it already holds the
// single-instance key.
TEST(GuiProbe, SecondStartSaysAlreadyRunningAndExitsZero) {
    guitest::RunningProgram first(KESTIME_PROGRAM_GUI_PROBE);
    ASSERT_TRUE(first.started());
    // The child finds the same private password-database home.
    ASSERT_TRUE(first.waitForOutput("ready home=" + guitest::privateHome() + " ")) << first.output();

    guitest::ProgramResult second = guitest::runProgram(KESTIME_PROGRAM_GUI_PROBE);
    EXPECT_EQ(0, second.exitCode) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("gui_probe is already running!\n")) << second.output;
    // The second start must not have disturbed the first copy.
    EXPECT_TRUE(first.running()) << first.output();
}

TEST(GuiProbe, WindowStaysOnTopBypassesTheManagerAndTakesNoFocus) {
    // Flags and attribute are set in the constructor, so they are checked before show.
    ProbeWindow window;
    const Qt::WindowFlags flags = window.windowFlags();
    for (Qt::WindowType flag :
         {Qt::WindowStaysOnTopHint, Qt::X11BypassWindowManagerHint, Qt::WindowDoesNotAcceptFocus}) {
        EXPECT_TRUE(flags.testFlag(flag)) << std::hex << flag;
    }
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    window.show();
    // Only after show does the hide done through QWidget::setVisible become observable on the
    // titlebar.
    EXPECT_FALSE(window.titlebar()->isVisible());
    EXPECT_EQ(QString::fromUtf8("提交"), window.button()->text());
}

TEST(GuiProbe, ClickIsReportedAndWrittenInThePasswordDatabaseHome) {
    ProbeWindow window;
    window.show();
    // The spy is created after show, so the single expected report is the click.
    QSignalSpy reports(&window, &ProbeWindow::reported);
    QTest::mouseClick(window.button(), Qt::LeftButton);
    ASSERT_EQ(1, reports.count());
    EXPECT_EQ(QString::fromUtf8("clicked 提交"), reports.at(0).at(0).toString());
    EXPECT_EQ(guitest::privateHome() + "/gui_probe-clicks.txt", window.clicksFile().toStdString());
    // An exact single line means the file started out absent in the private home.
    EXPECT_EQ("提交\n", testsupport::readFile(guitest::privateHome() + "/gui_probe-clicks.txt"));
}

TEST(GuiProbe, DragIsReportedInWindowCoordinates) {
    ProbeWindow window;
    window.show();
    QSignalSpy reports(&window, &ProbeWindow::reported);
    const QPoint origin = window.pad()->mapTo(&window, QPoint(0, 0));
    // Press at (10,20) and release at (110,50) in pad coordinates; DragPad ignores the move, so
    // exactly one report is emitted, on release.
    QTest::mousePress(window.pad(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseMove(window.pad(), QPoint(60, 40));
    QTest::mouseRelease(window.pad(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 50));
    ASSERT_EQ(1, reports.count());
    // The pad's origin in the window is added to both points, e.g. an origin of (9,75) gives
    // "dragged 19,95 -> 119,125".
    const QString expected = QString("dragged %1,%2 -> %3,%4")
                                 .arg(origin.x() + 10)
                                 .arg(origin.y() + 20)
                                 .arg(origin.x() + 110)
                                 .arg(origin.y() + 50);
    EXPECT_EQ(expected, reports.at(0).at(0).toString());
}

}  // namespace
