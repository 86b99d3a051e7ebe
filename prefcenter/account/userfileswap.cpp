#include "userfileswap.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <string>

#include "sp_home.h"

namespace {

// A dangling link counts as there: a rename would replace it.
bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

bool renameTo(const QString& from, const QString& to, const char* caller) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return true;
    }
    qWarning().noquote() << caller << "| cannot move" << from << "to" << to << ":" << strerror(errno);
    return false;
}

// Gone, or never there.
bool removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
        return true;
    }
    qWarning().noquote() << "UserFileSwap::restore | cannot remove" << path << ":" << strerror(errno);
    return false;
}

// The account's copy where the user had none, as the record stamps it. A file
// that does not match was written after the stamp was taken (the module
// saves the user's words at any time, also after a stopped logout removed
// the copy): the user's, and it stays.
bool removeCopy(const SwapJournal::Entry& entry) {
    if (!present(entry.file)) return true;
    if (entry.copy.isEmpty() || UserFileSwap::stamp(entry.file) != entry.copy) {
        qWarning().noquote() << "UserFileSwap::restore |" << entry.file
                             << "is not the account's copy on record, kept as the user's";
        return true;
    }
    return removeFile(entry.file);
}

// The stamp of each account's copy the logout is to delete, on record before
// the first is deleted; stamps already there stay, since the files may have
// changed after them.
bool stampCopies(SwapJournal& journal, const QString& home) {
    bool added = false;
    for (SwapJournal::Entry& entry : journal.entries) {
        if (entry.aside.isEmpty() && entry.copy.isEmpty() && present(entry.file)) {
            entry.copy = UserFileSwap::stamp(entry.file);
            added = added || !entry.copy.isEmpty();
        }
    }
    return !added || journal.write(home);
}

// ".bak" when free; a name already taken belongs to no swap of this record
// (a copy the user made, or one an earlier version left) and stays as it is.
QString asideName(const QString& path, const QDateTime& now) {
    const QString backup = path + ".bak";
    return present(backup) ? UserFileSwap::datedName(backup, now) : backup;
}

}  // namespace

QString UserFileSwap::home() {
    // The library's own rule, so both name the same folder.
    const std::optional<std::string> library = sp::find_home(sp::kHomeEmptyIsUnset);
    return library ? QFile::decodeName(QByteArray::fromStdString(*library)) : QString();
}

QStringList UserFileSwap::paths(const QString& home) {
    const QString folder = home + "/.config/tavrin";
    return {folder + "/usercustom.bin", folder + "/userdict.bin", folder + "/inputmethod.ini"};
}

QString UserFileSwap::datedName(const QString& backup, const QDateTime& now) {
    const QString base = backup + "." + now.toString("yyyyMMdd-hhmmss");
    QString name = base;
    for (int n = 1; present(name); ++n) {
        name = base + "-" + QString::number(n);
    }
    return name;
}

SwapJournal UserFileSwap::plan(const QString& home, const QDateTime& now) {
    SwapJournal journal;
    journal.stage = SwapJournal::Login;
    for (const QString& path : paths(home)) {
        journal.entries.append({path, present(path) ? asideName(path, now) : QString(), QString()});
    }
    return journal;
}

bool UserFileSwap::moveAside(SwapJournal& journal, const QString& home, const QDateTime& now) {
    bool allMoved = true;
    for (SwapJournal::Entry& entry : journal.entries) {
        if (!present(entry.file)) {
            entry.aside.clear();
            continue;
        }
        if (entry.aside.isEmpty()) {
            // Named on record before it moves, as the files of the plan: a
            // stop after the rename must find where it went.
            entry.aside = asideName(entry.file, now);
            if (!journal.write(home)) {
                entry.aside.clear();
                allMoved = false;
                continue;
            }
        }
        if (!renameTo(entry.file, entry.aside, "UserFileSwap::moveAside")) {
            allMoved = false;
        }
    }
    return allMoved;
}

QString UserFileSwap::stamp(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return QString();
    return QString::number(file.size()) + ":" + QString::fromLatin1(hash.result().toHex());
}

bool UserFileSwap::restore(SwapJournal& journal, const QString& home) {
    // Nothing of the account's can have come before the stage Fetch. A copy
    // whose stamp is not on record stays until a later run can put it there.
    const bool copiesCame = journal.stage != SwapJournal::Login;
    const bool stamped = copiesCame && stampCopies(journal, home);
    bool allBack = copiesCame == stamped;
    for (const SwapJournal::Entry& entry : journal.entries) {
        if (!entry.aside.isEmpty()) {
            // rename(2) replaces the account's copy in one step: the name never
            // points at nothing, and the set-aside file is never lost half-way.
            if (present(entry.aside) && !renameTo(entry.aside, entry.file, "UserFileSwap::restore")) {
                allBack = false;
            }
        } else if (stamped && !removeCopy(entry)) {
            allBack = false;
        }
    }
    return allBack;
}
