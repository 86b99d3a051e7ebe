// What a program stopped half-way (killed, the session ended, the power cut)
// left of the user files, an account's login or logout or a cloud dictionary
// install, is finished before the module reads them, as the settings program
// would at its own start: the module types into the user's own files once the
// account is logged out, never into the account's copies a stopped logout
// left in place. The usual start finds nothing left by a look of a few stats
// (workLeft), and fcitx loads nothing for a repair. With work left the repair
// program runs on the start-up thread, under the start's bound, before the
// engine loads; until it has run, nothing of the user files is read or
// written (the settings' defaults stand). After a repair that failed the
// files are read, and written only once a later try succeeds (UserFilesGate).
#pragma once

#include <chrono>

#include "repair_program.h"

struct _FcitxInstance;

// The last try at fcitx's end is given up once the repair made no progress
// (its output, its running or being ready to run) for this long.
constexpr std::chrono::milliseconds kLastRepairTry{1000};

// At create, on fcitx's main thread, before anything reads the user files:
// the look for work left. Nothing left: the settings are loaded. Work left:
// their defaults stand and their writes are held until the repair runs.
void openUserFiles(_FcitxInstance* instance);
// At destroy: no try runs any more, and nothing reaches `instance`.
void closeUserFiles();

// On the start-up thread, first of all: the repair, when the look found work
// left, with `watch` told of the child. False when fcitx ends meanwhile (the
// wait is woken through `wakeFd`): nothing of the user files is to be read.
bool repairUserFilesAtStart(int wakeFd, const RepairWatch& watch);
// On the start-up thread once the engine is loaded: after a failed repair,
// the tries begin (RepairRetry).
void retryFailedRepair();

// On fcitx's main thread, where the settings are used (a key about to be
// converted, an input reset, a task a repair posts): they are read once the
// repair has run, and written again once it succeeded.
void settingsFollowRepair();

// At fcitx's end, before its last writes of the user files (the save of an
// ending fcitx, destroy, the signal path), on fcitx's main thread: a repair
// that did not succeed is tried once more, as long as it goes on (kLastRepairTry), so
// that the words and settings held meanwhile go into the user's own files.
// Once per end.
void lastUserFilesRepair();
