#include "accountstate.h"

#include <stdio.h>
#include <string.h>

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <cerrno>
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

// A record this program cannot follow is kept for inspection, out of the way
// of the swaps to come.
bool setAsideRecord(const QString& home) {
    const QString path = SwapJournal::path(home);
    const QString kept = UserFileSwap::datedName(path, QDateTime::currentDateTime());
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0) {
        qWarning().noquote() << "prefcenter::recordOfSwap | cannot set" << path
                             << "aside:" << strerror(errno);
        return false;
    }
    qWarning().noquote() << "prefcenter::recordOfSwap |" << path << "set aside as" << kept
                         << ", the swap goes on without it";
    return true;
}

// A session logged in without a record this program can follow: the ".bak"
// files stand for the user's own state, which the logout is to bring back.
// Without any record, the session is one of a version that kept none and
// marked each file it swapped with a ".bak" or an ".absent" marker; after a
// record was set aside, each of the three files without a ".bak" is the
// account's copy, as a login of this version leaves them. Nothing is adopted
// while nobody is logged in: a ".bak" is then the user's own.
bool adoptSession(const QString& home, bool recordLost, SwapJournal* journal) {
    *journal = SwapJournal();
    journal->stage = SwapJournal::In;
    QStringList markers;
    for (const QString& path : UserFileSwap::paths(home)) {
        const QString marker = path + ".absent";
        if (QFileInfo::exists(path + ".bak")) {
            journal->entries.append({path, path + ".bak", QString()});
        } else if (recordLost || QFileInfo::exists(marker)) {
            journal->entries.append({path, QString(), QString()});
        }
        if (QFileInfo::exists(marker)) markers.append(marker);
    }
    if (journal->entries.isEmpty() || !journal->write(home)) {
        return false;
    }
    qWarning().noquote() << "prefcenter::recordOfSwap | a session without a record: its"
                         << journal->entries.size() << "files are put on record";
    for (const QString& marker : markers) QFile::remove(marker);
    return true;
}

}  // namespace

SwapJournal::Read recordOfSwap(const QString& home, SwapJournal* journal) {
    const SwapJournal::Read found = SwapJournal::read(home, journal);
    if (found == SwapJournal::Read::Ok) return found;
    if (found == SwapJournal::Read::Damaged && !setAsideRecord(home)) return found;
    if (accountStored() && adoptSession(home, found == SwapJournal::Read::Damaged, journal)) {
        return SwapJournal::Read::Ok;
    }
    return SwapJournal::Read::None;
}

bool finishInterruptedSwap(const QString& home) {
    NimboConfig::initConfig();
    SwapJournal journal;
    if (recordOfSwap(home, &journal) != SwapJournal::Read::Ok) {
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
    if (UserFileSwap::restore(journal, home)) {
        SwapJournal::remove(home);
    }
    return true;
}

}  // namespace prefcenter
