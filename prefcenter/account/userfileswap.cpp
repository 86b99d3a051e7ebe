#include "userfileswap.h"

#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <string>

#include "sp_atomic_file.h"
#include "sp_home.h"

namespace {

// A dangling link counts as there: a rename would replace it.
bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

bool renameOver(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return true;
    }
    qWarning().noquote() << "UserFileSwap::restore | cannot move" << from << "back:" << strerror(errno);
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

// Empty, synced with its folder: it must be on disk before the account's copy is.
bool writeMarker(const QString& marker) {
    sp::AtomicWriteOptions options;
    options.sync_folder = true;
    std::string error;
    if (sp::write_file_atomically(QFile::encodeName(marker).toStdString(), std::string(), options, &error) ==
        sp::kAtomicWriteOk) {
        return true;
    }
    qWarning().noquote() << "UserFileSwap::moveAside | cannot write" << marker << ":"
                         << QString::fromStdString(error);
    return false;
}

}  // namespace

QString UserFileSwap::home() {
    // The library's own rule, so both name the same folder.
    if (const std::optional<std::string> library = sp::find_home(sp::kHomeEmptyIsUnset)) {
        return QFile::decodeName(QByteArray::fromStdString(*library));
    }
    const struct passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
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

bool UserFileSwap::moveAside(const QString& home, const QDateTime& now) {
    bool allMoved = true;
    for (const QString& path : paths(home)) {
        const QString backup = path + ".bak";
        const bool earlier = present(backup) || present(absentMarker(path));
        if (!present(path)) {
            if (!earlier && !writeMarker(absentMarker(path))) {
                allMoved = false;
            }
            continue;
        }
        const QString target = earlier ? datedName(backup, now) : backup;
        if (!QFile::rename(path, target)) {
            qWarning().noquote() << "UserFileSwap::moveAside | cannot move" << path << "to" << target;
            allMoved = false;
        } else if (target != backup) {
            qDebug().noquote() << "UserFileSwap::moveAside | earlier backup stays," << path << "kept as"
                               << target;
        }
    }
    return allMoved;
}

void UserFileSwap::restore(const QString& home) {
    for (const QString& path : paths(home)) {
        const QString backup = path + ".bak";
        const QString marker = absentMarker(path);
        if (present(backup)) {
            // rename(2) replaces the account's copy in one step: the name never
            // points at nothing, and the backup is never lost half-way.
            if (!renameOver(backup, path)) {
                continue;
            }
        } else if (present(marker)) {
            // The user had no such file: the one there is the account's copy
            // (or grew from it). The marker goes last, so a stop in between
            // leaves it for the next run.
            if (!removeFile(path)) {
                continue;
            }
        } else {
            continue;
        }
        if (present(marker)) {
            removeFile(marker);
        }
    }
}

bool UserFileSwap::pending(const QString& home) {
    for (const QString& path : paths(home)) {
        if (present(path + ".bak") || present(absentMarker(path))) {
            return true;
        }
    }
    return false;
}
