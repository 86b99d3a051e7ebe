// The three user files a login sets aside for the account's copies and a
// logout brings back: "usercustom.bin", "userdict.bin", "inputmethod.ini" in
// "~/.config/tavrin/", each step in that order. A file's backup is its path
// with ".bak" appended; a file the user did not have gets a marker instead,
// its path with ".absent" appended, so that the logout knows the account's
// copy has nothing of the user's to give way to and is to go. No step deletes
// a file of the user's: the user's files are only ever renamed, and what a
// logout deletes is a copy the login put where the user had nothing.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class UserFileSwap {
public:
    // The home whose files the online library replaces with the account's
    // copies, so that exactly those are set aside: HOME, as the library reads
    // it (set and not empty); the home of the password-database entry when
    // HOME is unset, where the library stores nothing.
    static QString home();
    // The three files under `home`, in order.
    static QStringList paths(const QString& home);
    // The marker of a file the user did not have when the account's copies came.
    static QString absentMarker(const QString& path) { return path + ".absent"; }

    // Renames each existing file to its backup name; for a missing file it
    // writes the marker (synced to disk before the account's copy can come).
    // A backup or marker already there was left by a login that was never
    // undone and stands for the user's own state, which the next logout is to
    // bring back: it stays, and the file (a copy from that earlier session) is
    // kept as "<backup>.<yyyyMMdd-hhmmss>" (with "-<n>" when that is taken too).
    // False when a file could not be moved or a marker not written: the
    // account's copy must not come in then.
    static bool moveAside(const QString& home, const QDateTime& now);
    // Brings each backup back over its file in one rename; where only a marker
    // is, the account's copy is deleted, then the marker. Where neither is the
    // file stays as it is, so a second run changes nothing.
    static void restore(const QString& home);
    // Whether a backup or marker waits for a restore.
    static bool pending(const QString& home);

    // The name a set-aside file is kept under: free at the time of the call.
    static QString datedName(const QString& backup, const QDateTime& now);
};
