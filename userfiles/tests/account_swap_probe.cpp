// The account's login and logout as the settings program runs them, and a
// program's start-up repair, without a window, for the stopped-swap tests. It
// serves requests read from standard input, one a line: "<stop> <log|->
// <op>...", where an op is "login <phone> <password>", "logout", "repair" (a
// program's start), "restore" (the account page's restore of all three
// kinds, when an account is stored), "aside <id>" (the cloud dictionary
// "<id>.bin" taken out of use, as the window's resync does), "install <id>"
// (a downloaded cloud dictionary staged, recorded in the settings and put in
// place, as the dictionary browser's install) or "settings" (the settings
// file as a program's start leaves it, its defaults written). Each request
// runs in a child forked from this process (the libraries are loaded once,
// so a stop point costs little more than its own work), with the preloaded
// step counter armed to stop it before file-changing call <stop> (0: never;
// below 0: the disk full from call -<stop> on; "x<n>": the disk full from
// call <n> on, with no room even within a file; "h<n>": held before call <n>
// until continued; "f<n>": call <n> not made but failed with EIO, as on a
// disk that failed) and to log the calls to <log>. The child prints "<op>
// rc=<n>" per op ("login rc=<n> kept=<0|1>", kept when the login says the
// account stays stored; "repair outcome=<n> acted=<0|1> stored=<0|1>
// cells=<dictionaries put back> removed=<dictionaries gone>"; "aside
// outcome=<n>"; "install rc=<0|1>", 0 when in place); this process prints
// "held <pid>" when the child is held, then "end killed", "end ok" or "end
// failed".
//
// This process itself starts no thread and no online call, so that every
// child begins from the state a new start of the program has.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "accountstate.h"
#include "accountswitch.h"
#include "appconfiguration.h"
#include "celldictaside.h"
#include "cellinstall.h"
#include "nimbo_api.h"
#include "nimbo_config.h"
#include "startrepair.h"
#include "swaplock.h"
#include "userfileswap.h"

namespace {

// As the login dialog's worker runs it, holding the swap's part of the lock.
int login(const std::string& phone, const std::string& password, bool* kept) {
    const SwapLock swapping = SwapLock::wait(UserFileSwap::home(), SwapLock::Swap);
    const std::atomic<bool> cancel{false};
    AccountSwitch account(cancel);
    std::string message;
    const int rc = account.login(QString::fromStdString(phone), password, message);
    *kept = account.accountStored();
    return rc;
}

int logout() {
    const SwapLock swapping = SwapLock::wait(UserFileSwap::home(), SwapLock::Swap);
    const std::atomic<bool> cancel{false};
    return AccountSwitch(cancel).logout() ? 0 : NimboApi::kNotStored;
}

// As the dictionary browser installs: staged, recorded, in place, while
// holding the lock that keeps a start from taking the staged file for one a
// stopped install left.
int install(const QString& id) {
    const QString home = UserFileSwap::home();
    const SwapLock installing = SwapLock::wait(home, SwapLock::Installs);
    const QString folder = UserFileSwap::cellFolder(home);
    QString error;
    if (!CellInstall::stage(folder, id, ("CELL " + id).toStdString(), &error)) return 1;
    AppConfiguration settings;
    settings.readFileAgain();
    const bool recordedBefore = settings.m_settings->contains("celldict_set/" + id);
    const auto record = [&settings, &id] {
        QMap<QString, QVariant> entry;
        entry.insert(id, "100,cell");
        return settings.setCellDicts(entry, false) == 0;
    };
    const auto unrecord = [&settings, &id, recordedBefore] {
        if (!recordedBefore) settings.removeCellDict(id);
    };
    return CellInstall::install(folder, id, record, unrecord) ? 0 : 1;
}

void runOps(const std::vector<std::string>& ops) {
    // As the program's start does before anything reads the account.
    NimboConfig::initConfig();
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i] == "login" && i + 2 < ops.size()) {
            bool kept = false;
            const int rc = login(ops[i + 1], ops[i + 2], &kept);
            printf("login rc=%d kept=%d\n", rc, kept);
            i += 2;
        } else if (ops[i] == "logout") {
            printf("logout rc=%d\n", logout());
        } else if (ops[i] == "restore") {
            std::string message;
            std::vector<ZqAccountResourceType> kinds{RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
            const int rc = userfiles::accountStored() ? NimboApi::downloadUserdata(kinds, message) : -100;
            printf("restore rc=%d\n", rc);
        } else if (ops[i] == "repair") {
            const userfiles::StartRepair repair = userfiles::finishAtStart(UserFileSwap::home());
            NimboConfig::initConfig();
            printf("repair outcome=%d acted=%d stored=%d cells=%d removed=%d\n", int(repair.outcome),
                   repair.outcome == userfiles::StartRepair::Finished, userfiles::accountStored(),
                   int(repair.putBack.size()), int(repair.removed.size()));
        } else if (ops[i] == "settings") {
            AppConfiguration settings;
            printf("settings\n");
        } else if (ops[i] == "install" && i + 1 < ops.size()) {
            printf("install rc=%d\n", install(QString::fromStdString(ops[++i])));
        } else if (ops[i] == "aside" && i + 1 < ops.size()) {
            const QString home = UserFileSwap::home();
            const QString file =
                UserFileSwap::cellFolder(home) + "/" + QString::fromStdString(ops[++i]) + ".bin";
            printf("aside outcome=%d\n", int(CellDictAside::takeOutOfUse(home, file)));
        } else {
            printf("unknown op %s\n", ops[i].c_str());
        }
        fflush(stdout);
    }
}

// The child's end; "held <pid>" each time it is held.
const char* waitForChild(pid_t pid) {
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WUNTRACED) != pid) return "failed";
        if (!WIFSTOPPED(status)) break;
        printf("held %d\n", int(pid));
        fflush(stdout);
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "killed";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "ok" : "failed";
}

const char* serve(const std::string& request) {
    using Arm = void (*)(long, const char*);
    using Hold = void (*)(long);
    using Strict = void (*)(int);
    using Fail = void (*)(long, int);
    static const Arm arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "kestime_step_arm"));
    static const Hold hold = reinterpret_cast<Hold>(dlsym(RTLD_DEFAULT, "kestime_step_hold"));
    static const Strict strict = reinterpret_cast<Strict>(dlsym(RTLD_DEFAULT, "kestime_step_strict"));
    static const Fail fail = reinterpret_cast<Fail>(dlsym(RTLD_DEFAULT, "kestime_step_fail"));
    std::istringstream words(request);
    std::string at, log;
    words >> at >> log;
    const char mode = at.empty() ? '\0' : at[0];
    const bool held = mode == 'h', noRoom = mode == 'x', fails = mode == 'f';
    const long stop = held || fails ? 0 : noRoom ? -std::atol(at.c_str() + 1) : std::atol(at.c_str());
    const long holdAt = held ? std::atol(at.c_str() + 1) : 0;
    const long failAt = fails ? std::atol(at.c_str() + 1) : 0;
    std::vector<std::string> ops;
    for (std::string op; words >> op;) ops.push_back(op);
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (arm && hold && strict && fail) {
            arm(stop, log == "-" ? nullptr : log.c_str());
            hold(holdAt);
            strict(noRoom);
            fail(failAt, EIO);
        } else if (stop != 0 || holdAt != 0 || failAt != 0) {
            fprintf(stderr, "account_swap_probe: the step counter is not preloaded\n");
            _exit(3);
        }
        runOps(ops);
        fflush(stdout);
        _exit(0);
    }
    return pid < 0 ? "failed" : waitForChild(pid);
}

}  // namespace

int main(int argc, char** argv) {
    // No event-loop library that could start a thread of its own before a fork.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    for (std::string request; std::getline(std::cin, request);) {
        if (request.empty()) continue;
        printf("end %s\n", serve(request));
        fflush(stdout);
    }
    return 0;
}
