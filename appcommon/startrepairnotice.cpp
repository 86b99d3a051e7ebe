/*
 * Sends the module one dictionary command per file changed by the start repair: an add for each
 * file put back and a delete for each file removed. Messages go through an IPC client the caller
 * gives, or through the process's forwarder, which is started only when there is something to
 * tell.
 */
#include "startrepairnotice.h"

#include <QFileInfo>

#include "celldictcommand.h"
#include "imeipccommands.h"
#include "thesaurusforwarder.h"
#include "userfileswap.h"

namespace appcommon {

namespace {

// Counts only the sends that sendCellDictCommand reports as done. A failed send is skipped and the
// remaining paths are still tried.
int tellEach(GrpcClient::ImeGrpcClientMgrI* ipc, const QStringList& paths, const char* command) {
    int sent = 0;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        // Loaded from the file that is there, with no download; a removal
        // keeps the files as the repair left them.
        if (sendCellDictCommand(ipc, file.path() + "/", file.completeBaseName(), command, false, true))
            ++sent;
    }
    return sent;
}

}  // namespace

int tellModuleOfRepair(GrpcClient::ImeGrpcClientMgrI* ipc, const userfiles::StartRepair& repair) {
    return tellEach(ipc, repair.putBack, imeipc::kCmdAddRes) +
           tellEach(ipc, repair.removed, imeipc::kCmdDelRes);
}

int tellModuleOfRepair(const userfiles::StartRepair& repair) {
    // Returning here means a repair that changed nothing never starts the forwarder's connection.
    if (repair.putBack.isEmpty() && repair.removed.isEmpty()) return 0;
    ThesaurusForwarder* forwarder = ThesaurusForwarder::process();
    forwarder->start();
    return tellModuleOfRepair(forwarder->ipc(), repair);
}

userfiles::StartRepair repairUserFilesAtStart() {
    const userfiles::StartRepair repair = userfiles::finishAtStart(UserFileSwap::home());
    tellModuleOfRepair(repair);
    return repair;
}

}  // namespace appcommon
