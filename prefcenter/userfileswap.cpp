/*
 * Sets the user's three data files aside at login and brings them back at logout by renaming each
 * to and from its ".bak" name. When an older backup is still there, it is first renamed to a free
 * dated name, so no earlier data is lost. A failed rename is logged and the next file is still
 * handled.
 */
#include "userfileswap.h"

#include <pwd.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>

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
    // QFileInfo::exists follows links and is false for a dangling one, so isSymLink is asked too.
    // Example: if "<backup>.<stamp>" is taken, the next try is "<backup>.<stamp>-1", then "-2".
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) {
        name = base + "-" + QString::number(n);
    }
    return name;
}

void UserFileSwap::moveAside(const QString& home, const QDateTime& now) {
    for (const QString& path : paths(home)) {
        const QString backup = path + ".bak";
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            continue;
        }
        if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink()) {
            // Left by an earlier login: the user's older data, kept rather than replaced.
            const QString kept = datedName(backup, now);
            if (!QFile::rename(backup, kept)) {
                qWarning().noquote() << "UserFileSwap::moveAside | cannot keep" << backup << "as" << kept;
                continue;
            }
            qDebug().noquote() << "UserFileSwap::moveAside | earlier backup kept as" << kept;
        }
        if (!QFile::rename(path, backup)) {
            qWarning().noquote() << "UserFileSwap::moveAside | cannot move" << path << "aside";
        }
    }
}

void UserFileSwap::restore(const QString& home) {
    const QStringList files = paths(home);
    for (const QString& path : files) {
        // Every file is deleted before any backup returns, so a file without a backup ends up
        // absent instead of keeping the account's copy.
        QFile::remove(path);
    }
    for (const QString& path : files) {
        const QString backup = path + ".bak";
        if (QFileInfo::exists(backup) && !QFile::rename(backup, path)) {
            qWarning().noquote() << "UserFileSwap::restore | cannot move" << backup << "back";
        }
    }
}
