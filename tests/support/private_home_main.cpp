// main of the tests of code that finds its folders through the password
// database (the crash hook's dump folder): a private HOME for this process and
// the password database's home pointed at it through nss_wrapper, so that no
// test writes into the real home.
#include <gtest/gtest.h>

#include <vector>

#include "kestime_gui_test_env.h"
#include "kestime_test_paths.h"
#include "private_home.h"

int main(int argc, char** argv) {
    std::vector<char*> original(argv, argv + argc + 1);
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    privatehome::ensurePreloads(original.data(), KESTIME_GUI_TEST_PRELOAD, KESTIME_GUI_TEST_LSAN_OPTIONS);
    privatehome::enterPrivateHome(KESTIME_BINARY_DIR "/test-tmp");
    return RUN_ALL_TESTS();
}
