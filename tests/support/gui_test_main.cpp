// main of the offscreen GUI tests: a private HOME, TMPDIR and XDG_RUNTIME_DIR for
// this process (the programs keep their single-instance keys in the runtime
// folder, the test probe's toolkit check in TMPDIR), the password database's home
// pointed at that HOME through nss_wrapper (preloaded by ctest), then one
// QApplication that lives until every test has run. Programs the tests start
// inherit all of it. Run whole, every test starts with the same HOME.
#include <stdlib.h>

#include <QApplication>

#include "private_home.h"
#include "same_home_for_each_test.h"
#include "test_home.h"

int main(int argc, char** argv) {
    // Listing the tests at build time needs no window system.
    if (!initTestsInPrivateHome(argc, argv)) return RUN_ALL_TESTS();
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new privatehome::SameHomeForEachTest(
        getenv("HOME"), privatehome::makePrivateFolder("home-copy", KESTIME_BINARY_DIR "/test-tmp")));
    const int result = RUN_ALL_TESTS();
    // As a program's end does: workers joined on aboutToQuit finish before the
    // libraries' exit code runs.
    QMetaObject::invokeMethod(app, "aboutToQuit", Qt::DirectConnection);
    return result;
}
