#include "startrepair.h"

#include <QDebug>
#include <QFile>

#include "accountstate.h"
#include "cellinstall.h"
#include "swaplock.h"
#include "userfileswap.h"
#include "workleft.h"

namespace userfiles {

StartRepair finishAtStart(const QString& home) {
    StartRepair repair;
    // Looked at without a lock, so that the usual start, which finds nothing,
    // takes none and writes nothing; what a program starts after this look is
    // its own to finish.
    if (!workLeft(QFile::encodeName(home).toStdString())) return repair;
    // Held to the end: a second start waits here for the files to settle.
    const SwapLock starting = SwapLock::wait(home, SwapLock::StartRepair);
    const SwapLock swap = SwapLock::take(home, SwapLock::Swap);
    if (swap.state() == SwapLock::Busy) {
        qWarning().noquote() << "userfiles::finishAtStart | a login or logout is under way in the settings"
                             << "program: its swap is left to it";
        repair.outcome = StartRepair::LeftToOwner;
        return repair;
    }
    switch (repairInterruptedSwap(home, &repair.putBack, &repair.removed)) {
        case SwapRepair::Nothing:
            break;
        case SwapRepair::Finished:
            repair.outcome = StartRepair::Finished;
            break;
        case SwapRepair::Failed:
            repair.outcome = StartRepair::Failed;
            break;
    }
    // The settings that now stand say which installs were recorded.
    const SwapLock installs = SwapLock::take(home, SwapLock::Installs);
    if (installs.state() != SwapLock::Busy) {
        const QStringList installed =
            CellInstall::finishStopped(UserFileSwap::cellFolder(home), UserFileSwap::settingsFile(home));
        repair.putBack += installed;
        if (!installed.isEmpty() && repair.outcome == StartRepair::Nothing)
            repair.outcome = StartRepair::Finished;
    }
    return repair;
}

}  // namespace userfiles
