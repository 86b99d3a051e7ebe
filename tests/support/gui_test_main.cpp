// main of the offscreen GUI tests: a private HOME and TMPDIR for this process
// (DTK keeps its single-instance lock in TMPDIR), the password database's home
// pointed at that HOME through nss_wrapper (preloaded by ctest), then one
// QApplication that lives until every test has run. Programs the tests start
// inherit all of it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestime_gui_test_env.h"
#include "kestime_test_paths.h"

namespace {

std::string makePrivateFolder(const char* what) {
    const char* base = getenv("KESTIME_TEST_TMP");
    std::string root = base && *base ? base : KESTIME_BINARY_DIR "/test-tmp";
    mkdir(root.c_str(), 0700);
    std::string tmpl = root + "/gui-" + what + "-XXXXXX";
    const char* made = mkdtemp(&tmpl[0]);
    return made ? made : "/tmp";
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = fputs(text.c_str(), f) >= 0;
    return fclose(f) == 0 && ok;
}

// nss_wrapper reads these variables on the first lookup, so nothing may ask
// the password database before this runs.
void redirectPasswordHome(const std::string& home, const std::string& folder) {
    const char* user = getenv("USER");
    std::string name = user && *user ? user : "kestime-test";
    std::string uid = std::to_string(getuid());
    std::string gid = std::to_string(getgid());
    std::string passwd = folder + "/passwd";
    std::string group = folder + "/group";
    if (!writeText(passwd, name + ":x:" + uid + ":" + gid + ":gui test:" + home + ":/bin/sh\n") ||
        !writeText(group, name + ":x:" + gid + ":\n")) {
        fprintf(stderr, "gui_test_main: cannot write the password files in %s\n", folder.c_str());
        return;
    }
    setenv("NSS_WRAPPER_PASSWD", passwd.c_str(), 1);
    setenv("NSS_WRAPPER_GROUP", group.c_str(), 1);
}

// ctest preloads nss_wrapper (after the sanitizer runtimes); a test program
// started by hand starts itself again with the same preloads.
void ensurePreloads(char** argv) {
    const char* preload = getenv("LD_PRELOAD");
    if ((preload && strstr(preload, KESTIME_GUI_TEST_PRELOAD)) || getenv("KESTIME_GUI_TEST_RESTARTED"))
        return;
    setenv("KESTIME_GUI_TEST_RESTARTED", "1", 1);
    setenv("LD_PRELOAD", KESTIME_GUI_TEST_PRELOAD, 1);
    if (*KESTIME_GUI_TEST_LSAN_OPTIONS && !getenv("LSAN_OPTIONS")) {
        setenv("LSAN_OPTIONS", KESTIME_GUI_TEST_LSAN_OPTIONS, 1);
    }
    execv("/proc/self/exe", argv);
    fprintf(stderr, "gui_test_main: cannot start again with LD_PRELOAD=%s\n", KESTIME_GUI_TEST_PRELOAD);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> original(argv, argv + argc + 1);
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no window system (and no leak report).
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    ensurePreloads(original.data());
    std::string home = makePrivateFolder("home");
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", makePrivateFolder("tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", getenv("TMPDIR"), 1);
    redirectPasswordHome(home, makePrivateFolder("nss"));
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    // As a program's end does: workers joined on aboutToQuit finish before the
    // libraries' exit code runs.
    QMetaObject::invokeMethod(app, "aboutToQuit", Qt::DirectConnection);
    return result;
}
