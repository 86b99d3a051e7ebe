// main of the tests of code that finds its folders through the password
// database (the crash hook's dump folder): a private HOME for this process and
// the password database's home pointed at it through nss_wrapper, so that no
// test writes into the real home.
#include "test_home.h"

int main(int argc, char** argv) {
    initTestsInPrivateHome(argc, argv);
    return RUN_ALL_TESTS();
}
