#include "accountstate.h"

#include <QDebug>

#include "nimbo_config.h"
#include "userfileswap.h"

namespace prefcenter {

bool accountStored() { return !NimboConfig::getUserId().empty() || !NimboConfig::getNickname().empty(); }

bool finishInterruptedSwap(const QString& home) {
    NimboConfig::initConfig();
    if (accountStored() || !UserFileSwap::pending(home)) {
        return false;
    }
    qWarning().noquote() << "prefcenter::finishInterruptedSwap | no account stored, yet the user's files are "
                            "still set aside: bringing them back";
    UserFileSwap::restore(home);
    return true;
}

}  // namespace prefcenter
