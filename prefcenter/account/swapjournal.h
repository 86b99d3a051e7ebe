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
// added "copy.<file>=<stamp>" instead). The closing line "end" tells a whole
// record from a cut one. Lines with other keys (a later version's) are
// skipped, but every record names all three files: one that lacks a file
// line, or has a key that is a path or padded with spaces, is not whole. A
// record without the closing line is read only as an earlier version wrote
// it: the stage and the three file lines, nothing else.
#pragma once

#include <QList>
#include <QString>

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

    static QString path(const QString& home);
    // Damaged: there, but not a whole record this program can follow (cut,
    // another program's, or not a regular file); it is left where it is.
    static Read read(const QString& home, SwapJournal* out);
    // Replaces the record in one step, private to the user and synced with its
    // folder; false (logged) when it could not be written.
    bool write(const QString& home) const;
    // Rewrites the record within the file that holds it, for a record no
    // longer than the one there: no room is asked of the disk, so a change
    // of the record can be taken back on a full disk. Not one step as write()
    // is: a record cut by a stop half-way does not read whole, and the next
    // start takes it for a damaged one. False (logged) when it could not be.
    bool rewriteInPlace(const QString& home) const;
    // The record and any temporary of a write that was stopped; false (logged)
    // when the record is still there.
    static bool remove(const QString& home);

    static const char* stageName(Stage stage);
    // The one name a logout moves the account's copy of `file` to, taking it
    // out of use before it is deleted.
    static QString dropPath(const QString& file);

private:
    QByteArray text() const;
};
