// A program's start finishes what a stopped program left of the user files
// before it reads them (userfiles::finishAtStart), and that may put cloud
// dictionaries back into their folder or take the account's out of it. The
// running module loads the folder only at its own start, so it is told, as
// the settings page tells it of a dictionary installed or deleted: otherwise
// it would go on offering the words of a dictionary that is gone until fcitx
// restarts.
#pragma once

#include "imegrpcclientmgri.h"
#include "startrepair.h"

namespace appcommon {

// One "addRes" from its file for each dictionary put back, one "delRes" for
// each removed; the files are as the repair left them (a removed one is
// already gone or set aside, and nothing more is deleted). The number of
// messages sent.
int tellModuleOfRepair(GrpcClient::ImeGrpcClientMgrI* ipc, const userfiles::StartRepair& repair);
// The same through the process's dictionary connection, opened only when
// there is something to tell.
int tellModuleOfRepair(const userfiles::StartRepair& repair);

// The start of a program that reaches the module: finishAtStart for the
// user's home, then what it changed told to the module.
userfiles::StartRepair repairUserFilesAtStart();

}  // namespace appcommon
