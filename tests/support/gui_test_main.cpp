// main of the offscreen GUI tests: a private HOME, TMPDIR and XDG_RUNTIME_DIR for
// this process (the programs keep their single-instance keys in the runtime
// folder, the test probe's toolkit check in TMPDIR), the password database's home
// pointed at that HOME through nss_wrapper (preloaded by ctest), then one
// QApplication that lives until every test has run. Programs the tests start
// inherit all of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <vector>

#include "kestime_gui_test_env.h"
#include "kestime_test_paths.h"
#include "private_home.h"

int main(int argc, char** argv) {
    std::vector<char*> original(argv, argv + argc + 1);
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no window system (and no leak report).
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // ctest preloads nss_wrapper (after the sanitizer runtimes); a test program
    // started by hand starts itself again with the same preloads.
    privatehome::ensurePreloads(original.data(), KESTIME_GUI_TEST_PRELOAD, KESTIME_GUI_TEST_LSAN_OPTIONS);
    privatehome::enterPrivateHome(KESTIME_BINARY_DIR "/test-tmp");
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    // As a program's end does: workers joined on aboutToQuit finish before the
    // libraries' exit code runs.
    QMetaObject::invokeMethod(app, "aboutToQuit", Qt::DirectConnection);
    return result;
}
