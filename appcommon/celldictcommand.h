// The dictionary commands to the module ("addRes", "delRes" as
// "SpecificThesaurus"), sent by the settings program's browser, dictionary
// page, resync after an account change and finished downloads, and by every
// program's start after it repaired the user files.
#pragma once

#include <QString>

#include "imegrpcclientmgri.h"

namespace appcommon {

// Sends one command for the dictionary's file "<folder><id>.bin" (`folder`
// with its trailing slash). "addRes" carries the id in its params when
// `withId`; any other command deletes the file first, unless `keepFile` (it
// was set aside, or must stay). An id that could not name a file is refused:
// false, nothing deleted or sent.
bool sendCellDictCommand(GrpcClient::ImeGrpcClientMgrI* ipc, const QString& folder, const QString& id,
                         const QString& cmd, bool withId, bool keepFile = false);

}  // namespace appcommon
