// A test host for the end-to-end test of the registration and password-recovery
// dialogs: opens one of them as the login dialog will, modally, and prints how
// it ended; or logs in once through the online library and prints the result.
//
//   prefcenter_account_probe register|lookfor
//   prefcenter_account_probe login <phone> <password>
#include <DApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lookforpwddialog.h"
#include "nimbo_api.h"
#include "prefcenterresources.h"
#include "userregdialog.h"

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "login") == 0) {
        std::string msg;
        const int rc = NimboApi::accountLogin(argv[2], argv[3], msg);
        std::printf("login rc=%d\n", rc);
        return 0;
    }
    if (argc != 2 || (std::strcmp(argv[1], "register") != 0 && std::strcmp(argv[1], "lookfor") != 0)) {
        std::fprintf(stderr, "usage: %s register|lookfor | login <phone> <password>\n", argv[0]);
        return 2;
    }
    Dtk::Widget::DApplication app(argc, argv);
    initPrefcenterResources();
    std::unique_ptr<AccountFormDialog> dialog;
    if (std::strcmp(argv[1], "register") == 0) {
        dialog = std::make_unique<UserRegDialog>();
    } else {
        dialog = std::make_unique<LookforPwdDialog>();
    }
    const int result = dialog->exec();
    dialog.reset();
    std::printf("dialog result %d\n", result);
    std::fflush(stdout);
    return 0;
}
