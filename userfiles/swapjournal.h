// The record a swap of the user files keeps beside them in "~/.config/tavrin"
// ("account-swap.journal"): where each of the three files went, and how far
// the login or logout got. It is written before the first file moves and
// before the account is stored, so that a program stopped at any moment
// finds at its next start exactly what to bring back; only what it names is
// ever moved back, so a ".bak" the user made by hand stays untouched.
//
// A line "stage=<stage>", then one line per file, "<file>=<set-aside name>",
// the name empty when the user had no such file; names are within the folder.
// Before them, a logout adds "drop.<file>=<file>.logout" for each account's
// copy it takes out of use where the user had no file (an earlier version
// added "copy.<file>=<stamp>" instead), and the session adds
// "celldcits=<folder name>" once it sets a cloud dictionary of the user's
// aside (CellDictAside): every file in that folder goes back to "celldcits"
// when the swap ends (an earlier version skips the line and leaves them).
// After them, the line "room=" and a filler keep the record at a size the
// longest record of the swap fits in, so that each later one can be written
// within the file on a full disk. The
// closing line "end" tells a whole record from a cut one. Lines with other
// keys (a later version's, the room line) are skipped, but every record
// names all three files: one that lacks a file line, or has a key that is a
// path or padded with spaces, is not whole. A record without the closing
// line is read only as an earlier version wrote it: the stage and the three
// file lines, nothing else.
#pragma once

#include <QList>
#include <QString>

#include "userfilenames.h"

struct SwapJournal {
    enum Stage {
        // A login is about to store the account: the files may not all be
        // set aside yet, and no copy of the account's has come.
        Login,
        // The files are set aside; the account's copies may be coming.
        Fetch,
        // Logged in: the account's copies are in use.
        In,
        // A logout (or the undo of a login) is bringing the files back.
        Logout,
    };
    struct Entry {
        QString file;   // full path of the user's file
        QString aside;  // full path it was set aside under; empty: the user had none
        // Where the user had none, as an earlier version's logout recorded it:
        // the stamp of the account's copy it deletes (UserFileSwap::stamp).
        QString copy;
        // Where the user had none: the full path a logout moves the account's
        // copy to (dropPath), on record before anything moves; empty until a
        // logout takes it.
        QString drop;
    };
    enum class Read { None, Ok, Damaged };

    Stage stage = Login;
    QList<Entry> entries;
    // Full path of the folder the user's cloud dictionaries are set aside in
    // while the account's session runs; empty until the first one is.
    QString cellAside;

    static QString path(const QString& home);
    // Damaged: there, but not a whole record this program can follow (cut,
    // another program's, or not a regular file); it is left where it is.
    static Read read(const QString& home, SwapJournal* out);
    // Replaces the record in one step, private to the user and synced with its
    // folder; where the disk has no room for that (full), rewrites it within
    // the record there (rewriteInPlace). False (logged) when neither could be.
    bool write(const QString& home) const;
    // Rewrites the record within the file that holds it, padded to its size in
    // one write: no room is asked of the disk, so the record can change on a
    // full disk. Never a file that has a second name (a damaged record kept
    // for inspection). A record of an earlier version, which kept no room, takes
    // only a record no longer than itself, written over its start and the
    // file cut to it: a stop between the two leaves a record that does not
    // read whole, which the next start takes for a damaged one. False (logged)
    // when it could not be.
    bool rewriteInPlace(const QString& home) const;
    // The record and any temporary of a write that was stopped; false (logged)
    // when the record is still there.
    static bool remove(const QString& home);

    // The folder of the cloud dictionaries beside the user files, and the key
    // of the record's line naming where they are set aside.
    static constexpr const char* kCellFolder = userfiles::kCellFolder;

    // The entry of the settings file ("inputmethod.ini"); none in a record
    // that was not read or planned.
    const Entry* settingsEntry() const;

    static const char* stageName(Stage stage);
    // The one name a logout moves the account's copy of `file` to, taking it
    // out of use before it is deleted.
    static QString dropPath(const QString& file);

private:
    // The record's lines padded with the room line to `size` bytes (longer
    // when they do not fit); with no room line at 0.
    QByteArray text(qint64 size) const;
};
