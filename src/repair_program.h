// The repair of what a stopped login, logout or cloud dictionary install left
// of the user files, run as a child of fcitx (the program
// kestime-userfiles-repair, which loads the swap's own code and Qt, so fcitx
// loads neither). Its report comes on its standard output and its log on its
// standard error (repairreport.h); the log goes into the module's log as it
// comes. The wait for it ends at once when fcitx ends, and never waits for a
// child that is ended to be gone: its steps are safe to stop at any moment,
// and the next start finishes them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "repairreport.h"

// What one run came to.
struct RepairRun {
    enum End {
        // It ran to its end and reported what it did.
        Reported,
        // It did not start, or ended without a whole report: what it did is
        // not known (`why` says how it ended).
        NoReport,
        // The wait was woken (fcitx ends), or the watch found the child
        // making no progress: the child was ended where it stood.
        Stopped,
    };
    End end = NoReport;
    userfiles::RepairReport report;
    std::string why;
};

// How the waiting thread follows the child; each is called on it, and may be empty.
struct RepairWatch {
    std::function<void(pid_t)> started;  // the child runs
    std::function<void()> output;        // it wrote a piece of its report or log
    std::function<void()> ended;         // it ended, or was ended: not to be looked at any more
    // Asked every `lookEvery` while the child writes nothing: false ends the
    // wait (a child that makes no progress). Without it the wait lasts until
    // the child's end or the wake.
    std::function<bool()> goesOn;
    std::chrono::milliseconds lookEvery{0};
};

// Runs `program` with no argument, through no shell, in this process's
// environment, and waits for its end, or until `wakeFd` (an eventfd or a
// pipe, which is not read here) is readable or the watch finds no progress.
// A child ended then is reaped later, never waited for.
RepairRun runRepairProgram(const char* program, int wakeFd, const RepairWatch& watch);
