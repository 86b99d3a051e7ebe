#include "startrepair.h"

#include <QDebug>

#include "accountstate.h"
#include "cellinstall.h"
#include "swaplock.h"
#include "userfileswap.h"

namespace prefcenter {

bool finishAtStart(const QString& home, QStringList* cellDicts) {
    // Held to the end: a second start waits here for the files to settle.
    const SwapLock repair = SwapLock::wait(home, SwapLock::StartRepair);
    bool finished = false;
    const SwapLock swap = SwapLock::take(home, SwapLock::Swap);
    if (swap.state() == SwapLock::Busy) {
        qWarning().noquote() << "prefcenter::finishAtStart | a login or logout is under way in the settings"
                             << "program: its swap is left to it";
    } else {
        finished = finishInterruptedSwap(home, cellDicts);
    }
    // The settings that now stand say which installs were recorded.
    const SwapLock installs = SwapLock::take(home, SwapLock::Installs);
    if (swap.state() != SwapLock::Busy && installs.state() != SwapLock::Busy) {
        const QStringList installed =
            CellInstall::finishStopped(UserFileSwap::cellFolder(home), UserFileSwap::settingsFile(home));
        if (cellDicts) *cellDicts += installed;
    }
    return finished;
}

}  // namespace prefcenter
