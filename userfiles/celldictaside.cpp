#include "celldictaside.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "celllisting.h"
#include "swapjournal.h"
#include "swaplock.h"
#include "unreadableini.h"
#include "userfileswap.h"

namespace {

// Both name one folder, however each is spelt (a HOME with a trailing "/", a
// link on the way).
bool sameFolder(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

enum class Listed { Yes, No, Unknown };

// Whether the user's own settings, set aside by the login, list the id.
Listed listedByUser(const SwapJournal& journal, const QString& id) {
    const SwapJournal::Entry* settings = journal.settingsEntry();
    if (!settings) return Listed::Unknown;
    // The user had no settings file: it listed nothing.
    if (settings->aside.isEmpty()) return Listed::No;
    if (!QFileInfo(settings->aside).isFile()) return Listed::Unknown;
    const std::optional<QSet<QString>> own = listedCellDicts(settings->aside);
    if (!own) return Listed::Unknown;
    return own->contains(id) ? Listed::Yes : Listed::No;
}

CellDictAside::Outcome kept(const QString& file, const char* why) {
    qWarning().noquote() << "CellDictAside::takeOutOfUse |" << file << "stays in place:" << why;
    return CellDictAside::KeptInPlace;
}

// takeOutOfUse, by a caller that keeps the other setters-aside out.
CellDictAside::Outcome takeOutOfUseHeld(const QString& home, const QString& file) {
    SwapJournal journal;
    const SwapJournal::Read found = SwapJournal::read(home, &journal);
    if (found == SwapJournal::Read::None) return CellDictAside::NoSession;
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) return CellDictAside::NotUsers;  // nothing to keep
    if (found == SwapJournal::Read::Damaged) return kept(file, "the swap's record does not read");
    if (!sameFolder(info.absolutePath(), UserFileSwap::cellFolder(home)))
        return kept(file, "not in the folder of the swap");
    const QString id = info.completeBaseName();
    switch (listedByUser(journal, id)) {
        case Listed::No:
            return CellDictAside::NotUsers;
        case Listed::Unknown:
            return kept(file, "the user's own settings do not read");
        case Listed::Yes:
            break;
    }
    const QString aside = journal.cellAside.isEmpty() ? QString() : journal.cellAside + "/" + info.fileName();
    if (!aside.isEmpty() && (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())) {
        // The user's own is aside already: this one came with the account since.
        qDebug().noquote() << "CellDictAside::takeOutOfUse |" << file
                           << "came with the account, the user's is" << aside;
        return CellDictAside::NotUsers;
    }
    if (!UserFileSwap::moveCellDictAside(journal, home, file, QDateTime::currentDateTime()))
        return kept(file, "it cannot be set aside");
    qDebug().noquote() << "CellDictAside::takeOutOfUse |" << file << "set aside with the user files in"
                       << journal.cellAside;
    return CellDictAside::SetAside;
}

}  // namespace

CellDictAside::Outcome CellDictAside::takeOutOfUse(const QString& home, const QString& file) {
    // Two setters-aside at once could each put a folder of their own on
    // record, and what went into the other's would not come back. The
    // settings program's window calls this: it never waits for a start that
    // may be held up (a stopped program, a hung disk). Kept in place, the
    // dictionary is set aside by that start or the next (setAsideUnlisted).
    const SwapLock starting = SwapLock::take(home, SwapLock::StartRepair);
    if (starting.state() == SwapLock::Busy) return kept(file, "a start is repairing the user files");
    return takeOutOfUseHeld(home, file);
}

QStringList CellDictAside::setAsideUnlisted(const QString& home) {
    QStringList aside;
    const QDir folder(UserFileSwap::cellFolder(home));
    const QStringList names = folder.entryList({"*.bin"}, QDir::Files | QDir::Hidden | QDir::System);
    if (names.isEmpty()) return aside;
    const QString settings = UserFileSwap::settingsFile(home);
    // One that does not read whole lists nothing only because it lists nothing.
    const std::optional<QSet<QString>> inUse =
        appcommon::iniFileReadsWhole(settings) ? listedCellDicts(settings) : std::nullopt;
    if (!inUse) {
        qWarning().noquote() << "CellDictAside::setAsideUnlisted |" << settings
                             << "does not read whole: no cloud dictionary set aside";
        return aside;
    }
    for (const QString& name : names) {
        const QString file = folder.filePath(name);
        if (inUse->contains(QFileInfo(name).completeBaseName())) continue;
        if (takeOutOfUseHeld(home, file) == SetAside) aside.append(file);
    }
    return aside;
}
