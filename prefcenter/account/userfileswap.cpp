#include "userfileswap.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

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
        journal.entries.append({path, present(path) ? asideName(path, now) : QString()});
    }
    return journal;
}

bool UserFileSwap::moveAside(SwapJournal& journal, const QDateTime& now) {
    bool allMoved = true;
    for (SwapJournal::Entry& entry : journal.entries) {
        if (!present(entry.file)) {
            entry.aside.clear();
            continue;
        }
        if (entry.aside.isEmpty()) {
            entry.aside = asideName(entry.file, now);
        }
        if (!renameTo(entry.file, entry.aside, "UserFileSwap::moveAside")) {
            allMoved = false;
        }
    }
    return allMoved;
}

bool UserFileSwap::restore(const SwapJournal& journal) {
    bool allBack = true;
    for (const SwapJournal::Entry& entry : journal.entries) {
        if (!entry.aside.isEmpty()) {
            // rename(2) replaces the account's copy in one step: the name never
            // points at nothing, and the set-aside file is never lost half-way.
            if (present(entry.aside) && !renameTo(entry.aside, entry.file, "UserFileSwap::restore")) {
                allBack = false;
            }
        } else if (journal.stage != SwapJournal::Login) {
            // The user had no such file: the one there is the account's copy
            // (or grew from it).
            if (!removeFile(entry.file)) {
                allBack = false;
            }
        }
    }
    return allBack;
}
