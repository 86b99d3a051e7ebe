// Setting up a test program whose code finds folders through HOME or the
// password database: neither may be the real home.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kestime_gui_test_env.h"
#include "kestime_test_paths.h"
#include "private_home.h"

// Takes gtest's flags; then, unless the tests are only listed, gives this
// process a private HOME, TMPDIR, XDG_RUNTIME_DIR and password-database home
// (ctest preloads nss_wrapper after the sanitizer runtimes; a test program
// started by hand starts itself again with the same preloads). false when
// the tests are only listed.
inline bool initTestsInPrivateHome(int& argc, char** argv) {
    std::vector<char*> original(argv, argv + argc + 1);
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no private home (and no leak report).
    if (testing::GTEST_FLAG(list_tests)) return false;
    privatehome::ensurePreloads(original.data(), KESTIME_GUI_TEST_PRELOAD, KESTIME_GUI_TEST_LSAN_OPTIONS);
    privatehome::enterPrivateHome(KESTIME_BINARY_DIR "/test-tmp");
    return true;
}
