// The three user files a login sets aside for the account's copies and a
// logout brings back: "usercustom.bin", "userdict.bin", "inputmethod.ini" in
// "~/.config/tavrin/", each step in that order. A file's backup is its path
// with ".bak" appended.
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
    // skipped. A backup already there is never overwritten: it is kept as
    // "<backup>.<yyyyMMdd-hhmmss>" (with "-<n>" when that is taken too).
    static void moveAside(const QString& home, const QDateTime& now);
    // Deletes the three files (the account's copies) and renames each backup
    // back; missing ones are skipped.
    static void restore(const QString& home);

    // The name an existing backup is kept under: free at the time of the call.
    static QString datedName(const QString& backup, const QDateTime& now);
};
