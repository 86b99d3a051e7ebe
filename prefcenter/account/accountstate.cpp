#include "accountstate.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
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

namespace {

// A session logged in by a version that kept no record: its ".bak" files and
// ".absent" markers stand for the user's own state, which the logout is to
// bring back, so they are put on record now. Nothing is adopted while nobody
// is logged in: a ".bak" is then the user's own.
void adoptUnrecordedSession(const QString& home) {
    SwapJournal journal;
    journal.stage = SwapJournal::In;
    QStringList markers;
    for (const QString& path : UserFileSwap::paths(home)) {
        const QString marker = path + ".absent";
        if (QFileInfo::exists(path + ".bak")) {
            journal.entries.append({path, path + ".bak"});
        } else if (QFileInfo::exists(marker)) {
            journal.entries.append({path, QString()});
        }
        if (QFileInfo::exists(marker)) markers.append(marker);
    }
    if (journal.entries.isEmpty() || !journal.write(home)) {
        return;
    }
    qWarning().noquote() << "prefcenter::finishInterruptedSwap | a session without a record: its"
                         << journal.entries.size() << "set-aside files are put on record";
    for (const QString& marker : markers) QFile::remove(marker);
}

}  // namespace

bool finishInterruptedSwap(const QString& home) {
    NimboConfig::initConfig();
    SwapJournal journal;
    const SwapJournal::Read found = SwapJournal::read(home, &journal);
    if (found == SwapJournal::Read::None && accountStored()) {
        adoptUnrecordedSession(home);
    }
    if (found != SwapJournal::Read::Ok) {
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
