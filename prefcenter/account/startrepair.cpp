#include "startrepair.h"

#include <QDebug>
#include <QFileInfo>

#include "accountstate.h"
#include "cellinstall.h"
#include "swapjournal.h"
#include "swaplock.h"
#include "userfileswap.h"

namespace prefcenter {

namespace {

bool there(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// What a stopped program may have left: a record of a swap (whole or not), a
// copy at a drop name, a staged install. Looked at without a lock, so that the
// usual start, which finds none, takes none and writes nothing; what a
// program starts after this look is its own to finish.
bool workLeft(const QString& home) {
    if (there(SwapJournal::path(home))) return true;
    for (const QString& file : UserFileSwap::paths(home)) {
        if (there(SwapJournal::dropPath(file))) return true;
    }
    return there(CellInstall::stagingFolder(UserFileSwap::cellFolder(home)));
}

}  // namespace

bool finishAtStart(const QString& home, QStringList* cellDicts) {
    if (!workLeft(home)) return false;
    // Held to the end: a second start waits here for the files to settle.
    const SwapLock repair = SwapLock::wait(home, SwapLock::StartRepair);
    const SwapLock swap = SwapLock::take(home, SwapLock::Swap);
    if (swap.state() == SwapLock::Busy) {
        qWarning().noquote() << "prefcenter::finishAtStart | a login or logout is under way in the settings"
                             << "program: its swap is left to it";
        return false;
    }
    const bool finished = finishInterruptedSwap(home, cellDicts);
    // The settings that now stand say which installs were recorded.
    const SwapLock installs = SwapLock::take(home, SwapLock::Installs);
    if (installs.state() != SwapLock::Busy) {
        const QStringList installed =
            CellInstall::finishStopped(UserFileSwap::cellFolder(home), UserFileSwap::settingsFile(home));
        if (cellDicts) *cellDicts += installed;
    }
    return finished;
}

}  // namespace prefcenter
