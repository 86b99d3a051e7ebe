// What a program stopped half-way (killed, the session ended, the power cut)
// left of the user files is finished at the start of whichever of our
// programs comes first, before it reads them: the input method's module,
// which starts with every session (through the repair program), the settings
// program and the panels.
#pragma once

#include <QString>
#include <QStringList>

namespace userfiles {

// What a start found and did.
struct StartRepair {
    enum Outcome {
        // No work a stopped program left (or only a finished login's record).
        Nothing,
        // A stopped swap or install was finished or undone (also a login
        // stopped before the user's cloud dictionaries its account does not
        // list were set aside: they are, and are in `removed`).
        Finished,
        // A login or logout is under way in a running settings program: its
        // swap is its own and is left to it.
        LeftToOwner,
        // Work is left that could not be done (the log says that the repair
        // failed, and why: the swap back not put on record, the account not
        // forgotten, files not all brought back, the record not removed, a
        // damaged record neither set aside nor replaced): the files in place
        // may be the ones a later repair takes out of use, so nothing is to be
        // written into them before a repair succeeds. `putBack` and `removed`
        // still name what did move.
        Failed,
    };
    Outcome outcome = Nothing;
    // Cloud dictionaries now in the folder that were not before (put back,
    // or a staged install put in place), by path.
    QStringList putBack;
    // Cloud dictionaries no longer in the folder (the account's deleted, or
    // the user's set aside), by path.
    QStringList removed;
};

// Finishes a login or logout of the account whose program was stopped
// (repairInterruptedSwap) and a cloud dictionary install stopped between its
// steps (CellInstall::finishStopped). Two starts at once do it once: the
// second waits for the first's file steps, then finds nothing left. A swap
// or an install still under way in a running settings program is its own and
// is left to it. A start that finds no record of a swap, no copy at a drop
// name and nothing staged (workLeft) does nothing more: no lock, no write.
StartRepair finishAtStart(const QString& home);

}  // namespace userfiles
