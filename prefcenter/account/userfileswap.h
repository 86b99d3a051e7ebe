// The three user files a login sets aside for the account's copies and a
// logout brings back: "usercustom.bin", "userdict.bin", "inputmethod.ini" in
// "~/.config/tavrin/", each step in that order. A file's backup is its path
// with ".bak" appended. No step deletes a file: each one is renamed, and a
// file is replaced only by its own backup.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class UserFileSwap {
public:
    // The home of the current user's password-database entry.
    static QString home();
    // The three files under `home`, in order.
    static QStringList paths(const QString& home);

    // Renames each existing file to its backup name; a missing file is
    // skipped. A backup already there was left by a login that was never
    // undone and holds the user's own data, which the next logout is to bring
    // back: it stays, and the file (a copy from that earlier session) is kept
    // as "<backup>.<yyyyMMdd-hhmmss>" (with "-<n>" when that is taken too).
    // False when an existing file could not be moved: the account's copy must
    // not be written over it.
    static bool moveAside(const QString& home, const QDateTime& now);
    // Brings each backup back over its file in one rename; where no backup
    // exists the file stays as it is. A second run therefore changes nothing.
    static void restore(const QString& home);

    // The name a set-aside file is kept under: free at the time of the call.
    static QString datedName(const QString& backup, const QDateTime& now);
};
