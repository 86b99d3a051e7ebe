// main of the offscreen GUI tests: a private HOME and TMPDIR for this process
// (DTK keeps its single-instance lock in TMPDIR), then one QApplication that
// lives until every test has run.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

std::string makePrivateFolder(const char* what) {
    const char* base = getenv("KESTIME_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    mkdir(root.c_str(), 0700);
    std::string tmpl = root + "/gui-" + what + "-XXXXXX";
    const char* made = mkdtemp(&tmpl[0]);
    return made ? made : "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("HOME", makePrivateFolder("home").c_str(), 1);
    setenv("TMPDIR", makePrivateFolder("tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", getenv("TMPDIR"), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    return RUN_ALL_TESTS();
}
