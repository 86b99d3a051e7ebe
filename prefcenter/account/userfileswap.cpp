#include "userfileswap.h"

#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

// A dangling link counts as there: a rename would replace it.
bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

}  // namespace

QString UserFileSwap::home() {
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
        if (!present(path)) {
            continue;
        }
        const QString backup = path + ".bak";
        const QString target = present(backup) ? datedName(backup, now) : backup;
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
        if (!present(backup)) {
            continue;
        }
        // rename(2) replaces the account's copy in one step: the name never
        // points at nothing, and the backup is never lost half-way.
        if (::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()) != 0) {
            qWarning().noquote() << "UserFileSwap::restore | cannot move" << backup
                                 << "back:" << strerror(errno);
        }
    }
}
