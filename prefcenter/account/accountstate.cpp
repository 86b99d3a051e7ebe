#include "accountstate.h"

#include <QDebug>
#include <atomic>
#include <string>

#include "nimbo_api.h"
#include "nimbo_config.h"
#include "swapjournal.h"
#include "userfileswap.h"

namespace prefcenter {

bool accountStored() { return !NimboConfig::getUserId().empty() || !NimboConfig::getNickname().empty(); }

void forgetAccountLocally() {
    if (NimboConfig::getUid().empty() && NimboConfig::getUserId().empty() &&
        NimboConfig::getNickname().empty() && NimboConfig::getEmail().empty() &&
        NimboConfig::getUsername().empty() && NimboConfig::getGender().empty()) {
        return;
    }
    // A logout given up before its turn sends nothing and empties the keys.
    const std::atomic<bool> givenUp{true};
    std::string message;
    NimboApi::accountLogout(message, givenUp);
}

bool finishInterruptedSwap(const QString& home) {
    NimboConfig::initConfig();
    SwapJournal journal;
    if (SwapJournal::read(home, &journal) != SwapJournal::Read::Ok) {
        return false;
    }
    if (journal.stage == SwapJournal::In && accountStored()) {
        return false;
    }
    qWarning().noquote() << "prefcenter::finishInterruptedSwap | swap at stage"
                         << SwapJournal::stageName(journal.stage)
                         << (journal.stage == SwapJournal::In ? "with no account stored" : "not finished")
                         << ": the account is forgotten and the user's files brought back";
    // The account first: the page never shows it logged in with the user's
    // own files in place. Each step can run again after a stop.
    forgetAccountLocally();
    if (UserFileSwap::restore(journal)) {
        SwapJournal::remove(home);
    }
    return true;
}

}  // namespace prefcenter
