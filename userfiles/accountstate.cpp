#include "accountstate.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <string>

#include "celldictaside.h"
#include "nimbo_api.h"
#include "nimbo_config.h"
#include "swapjournal.h"
#include "userfileswap.h"

namespace userfiles {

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

// Where a record this program cannot follow is kept for inspection, out of
// the way of the swaps to come: its dated name, empty when it could not be
// kept; `inPlace` when it also stays where it is until a record replaces it.
struct KeptRecord {
    QString name;
    bool inPlace = false;
};

// Logged in, the damaged record is the one sign that the files in place are
// the account's, so it keeps its place until a record of the session stands
// there: the dated name is a second name of the same file, and no moment,
// not even for a program stopped half-way, leaves the session on no record.
// What cannot have a second name (not a regular file, a file system without
// them) is moved instead, and moved back should its session not go on record.
KeptRecord keepRecord(const QString& home, bool inPlace) {
    const QString path = SwapJournal::path(home);
    KeptRecord kept{UserFileSwap::datedName(path, QDateTime::currentDateTime()), false};
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(kept.name);
    struct stat st;
    if (inPlace && ::lstat(from.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::link(from.constData(), to.constData()) == 0) {
        kept.inPlace = true;
        return kept;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        qWarning().noquote() << "userfiles::recordOfSwap | cannot set" << path << "aside:" << strerror(errno);
        return {};
    }
    qWarning().noquote() << "userfiles::recordOfSwap |" << path << "set aside as" << kept.name
                         << ", the swap goes on without it";
    return kept;
}

// No record of the session could stand in the damaged one's place (a full
// disk): it stays, and the next start or logout meets it again rather than a
// session it cannot tell from the user's own.
void leaveRecordInPlace(const QString& home, const KeptRecord& kept) {
    const QString path = SwapJournal::path(home);
    if (kept.inPlace) {
        ::unlink(QFile::encodeName(kept.name).constData());
    } else if (::rename(QFile::encodeName(kept.name).constData(), QFile::encodeName(path).constData()) != 0) {
        qWarning().noquote() << "userfiles::recordOfSwap | cannot put" << kept.name << "back as" << path
                             << ":" << strerror(errno);
        return;
    }
    qWarning().noquote() << "userfiles::recordOfSwap | the session cannot be put on record," << path
                         << "stays as it was";
}

// When a copy was last renamed, in nanoseconds: the time it was set aside
// (ctime changes with every rename, whatever name it had before); -1 when
// it cannot be looked at.
long long setAsideTime(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
}

// The copy a login set aside for `path` most recently, among "<file>.bak" and
// its dated forms: the one set aside last. A dated name does not tell that
// it is newer than the ".bak": copies left from earlier swaps keep their dates.
// Between copies set aside within one tick of the clock, a dated name is newer
// than the ".bak" (it is used when that is taken), a later date than an
// earlier one, then the higher count. Empty when there is none.
QString latestAside(const QString& path) {
    const QFileInfo file(path);
    const QRegularExpression datedForm("^" + QRegularExpression::escape(file.fileName()) +
                                       "\\.bak(?:\\.(\\d{8}-\\d{6})(?:-(\\d+))?)?$");
    struct Candidate {
        long long time = -1;
        QString date;
        long long count = -1;
        QString name;
        bool newerThan(const Candidate& o) const {
            if (time != o.time) return time > o.time;
            if (date != o.date) return date > o.date;
            return count > o.count;
        }
    } newest;
    for (const QString& name : QDir(file.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = datedForm.match(name);
        if (!m.hasMatch()) continue;
        Candidate c{setAsideTime(file.path() + "/" + name), m.captured(1), -1, name};
        if (!c.date.isEmpty()) c.count = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
        if (c.time >= 0 && (newest.name.isEmpty() || c.newerThan(newest))) newest = c;
    }
    return newest.name.isEmpty() ? QString() : file.path() + "/" + newest.name;
}

// A session logged in without a record this program can follow: the files
// set aside stand for the user's own state, which the logout is to bring
// back. Without any record, the session is one of a version that kept none
// and marked each file it swapped with a ".bak" or an ".absent" marker: only
// a session with all three marked is followed; after a record was set aside,
// each of the three files without a copy set aside is the account's copy, as
// a login of this version leaves them. Nothing is adopted while nobody is
// logged in: a ".bak" is then the user's own.
bool adoptSession(const QString& home, bool recordLost, SwapJournal* journal) {
    *journal = SwapJournal();
    journal->stage = SwapJournal::In;
    QStringList markers;
    for (const QString& path : UserFileSwap::paths(home)) {
        const QString marker = path + ".absent";
        const QString aside = latestAside(path);
        if (!aside.isEmpty()) {
            journal->entries.append({path, aside, QString(), QString()});
        } else if (recordLost || QFileInfo::exists(marker)) {
            journal->entries.append({path, QString(), QString(), QString()});
        }
        if (QFileInfo::exists(marker)) markers.append(marker);
    }
    if (journal->entries.size() != 3) {
        if (!journal->entries.isEmpty()) {
            qWarning().noquote() << "userfiles::recordOfSwap | a session without a record has not all"
                                 << "three files marked: its files stay as they are";
        }
        return false;
    }
    if (!journal->write(home)) return false;
    // Which copy stands for each file is a choice made without the record:
    // where the user had none, the copy set aside last may be one an earlier
    // swap left, and this line is where it can be found again.
    QStringList taken;
    for (const SwapJournal::Entry& entry : journal->entries) {
        taken << QFileInfo(entry.file).fileName() + "=" +
                     (entry.aside.isEmpty() ? QString("none") : QFileInfo(entry.aside).fileName());
    }
    qWarning().noquote() << "userfiles::recordOfSwap | a session without a record: its"
                         << journal->entries.size()
                         << "files are put on record with the copies set aside last:" << taken.join(", ");
    for (const QString& marker : markers) QFile::remove(marker);
    return true;
}

}  // namespace

SwapJournal::Read recordOfSwap(const QString& home, SwapJournal* journal) {
    const SwapJournal::Read found = SwapJournal::read(home, journal);
    if (found == SwapJournal::Read::Ok) return found;
    const bool damaged = found == SwapJournal::Read::Damaged;
    const bool stored = accountStored();
    const KeptRecord kept = damaged ? keepRecord(home, stored) : KeptRecord();
    if (damaged && kept.name.isEmpty()) return found;
    if (stored) {
        if (adoptSession(home, damaged, journal)) {
            if (kept.inPlace) {
                qWarning().noquote() << "userfiles::recordOfSwap |" << SwapJournal::path(home) << "kept as"
                                     << kept.name << ", the swap goes on without it";
            }
            return SwapJournal::Read::Ok;
        }
        if (damaged) {
            leaveRecordInPlace(home, kept);
            *journal = SwapJournal();
            return found;
        }
    }
    return SwapJournal::Read::None;
}

bool accountStoredOnDisk() {
    NimboConfig::initConfig();
    return accountStored();
}

namespace {

// The one line that tells a repair that did not get through, after the
// steps' own lines.
SwapRepair failed(const char* why) {
    qWarning().noquote() << "userfiles::finishInterruptedSwap | the repair of the stopped swap failed:"
                         << why;
    return SwapRepair::Failed;
}

}  // namespace

SwapRepair repairInterruptedSwap(const QString& home, QStringList* cellDicts, QStringList* cellsRemoved) {
    NimboConfig::initConfig();
    SwapJournal journal;
    const SwapJournal::Read found = recordOfSwap(home, &journal);
    if (found == SwapJournal::Read::Damaged) {
        return failed("its record does not read and can neither be set aside nor replaced, nothing moved");
    }
    if (found == SwapJournal::Read::None) {
        // A logout stopped after its record went leaves copies at drop names.
        UserFileSwap::removeDrops(home);
        return SwapRepair::Nothing;
    }
    if (journal.stage == SwapJournal::In && accountStored()) {
        const QStringList aside = CellDictAside::setAsideUnlisted(home);
        if (aside.isEmpty()) return SwapRepair::Nothing;
        qWarning().noquote() << "userfiles::finishInterruptedSwap | a login stopped before the user's"
                             << "cloud dictionaries the account does not list were set aside: now set aside"
                             << aside.join(", ");
        if (cellsRemoved) *cellsRemoved += aside;
        return SwapRepair::Finished;
    }
    qWarning().noquote() << "userfiles::finishInterruptedSwap | swap at stage"
                         << SwapJournal::stageName(journal.stage)
                         << (journal.stage == SwapJournal::In ? "with no account stored" : "not finished")
                         << ": the account is forgotten and the user's files brought back";
    // On record first, then the account: the page never shows it logged in
    // with the user's own files in place. Each step can run again after a stop.
    if (!UserFileSwap::prepareLogout(journal, home)) {
        return failed("the swap back cannot be put on record, nothing moved");
    }
    forgetAccountLocally();
    if (accountStoredOnDisk()) {
        return failed("the account cannot be forgotten, it stays logged in with its copies in use");
    }
    if (!UserFileSwap::restore(journal, cellDicts, cellsRemoved)) {
        return failed("the user's files are not all brought back, the record stays for the next start");
    }
    if (!UserFileSwap::finish(home)) {
        return failed("the user's files are back but the record cannot be removed");
    }
    return SwapRepair::Finished;
}

bool finishInterruptedSwap(const QString& home, QStringList* cellDicts, QStringList* cellsRemoved) {
    return repairInterruptedSwap(home, cellDicts, cellsRemoved) == SwapRepair::Finished;
}

}  // namespace userfiles
