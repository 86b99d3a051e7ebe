// The three user files a login sets aside for the account's copies and a
// logout brings back: "usercustom.bin", "userdict.bin", "inputmethod.ini" in
// "~/.config/tavrin/", each step in that order. A file's set-aside name is
// its path with ".bak" appended (with a dated suffix when that name is taken
// by a file no swap made). Where each file went is kept in the swap's record
// (SwapJournal), written before the first move: a logout, and the repair at
// the next start, bring back exactly what it names and nothing else. No step
// deletes a file of the user's: the user's files are only ever renamed, and
// what a logout deletes is a copy the login put where the user had nothing.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "swapjournal.h"

class UserFileSwap {
public:
    // The home whose files the online library replaces with the account's
    // copies, so that exactly those are set aside: the library's own home
    // (HOME when set and not empty, else the password database's entry).
    static QString home();
    // The folder of the user files under `home`.
    static QString folder(const QString& home);
    // The three files under `home`, in order.
    static QStringList paths(const QString& home);
    // The settings file among them.
    static QString settingsFile(const QString& home);

    // A login's record before anything moves (stage Login): each file that
    // is there with its set-aside name, one that is not with none.
    static SwapJournal plan(const QString& home, const QDateTime& now);
    // Renames each file of the record aside. The record follows what is
    // found: a file gone since the plan is one the user does not have, one
    // that came since (the module writes "userdict.bin" at any time) gets a
    // set-aside name, on record under `home` before it moves. False when a
    // file could not be moved: the account's copy must not come in then.
    static bool moveAside(SwapJournal& journal, const QString& home, const QDateTime& now);
    // Where no dictionary came for the account (it has none, or the service
    // failed to give it), an empty one stands for its copy, a file too short
    // to hold a word: the input method, which saves its dictionary at any
    // time, then keeps the session's words in a file of their own, and sees
    // the logout take it out of use. With no file before and after, the words
    // learned while logged in would stay in its memory and be saved as the
    // user's after the logout. False when it could not be created.
    static bool standInDictionary(const QString& home);
    // Before the account is forgotten: where the user had no file, the
    // name the account's copy goes to (SwapJournal::dropPath) goes on record
    // under `home` with the stage Logout, once, after any copy an earlier
    // logout left there is removed. From then on a copy at its drop name is
    // one this logout moved. A record already at the stage Logout (also an
    // earlier version's) stays as it is. Nothing else moves. False when the
    // record could not be written: the logout must not go on then.
    static bool prepareLogout(SwapJournal& journal, const QString& home);
    // The folder of the cloud dictionaries beside the user files under `home`.
    static QString cellFolder(const QString& home);
    // Moves `file`, a cloud dictionary in cellFolder(home), into the record's
    // folder for them (SwapJournal::cellAside), under its own name: the
    // folder goes on record under `home` before the first one moves. False
    // (logged) when it did not move: the file is then where it was.
    static bool moveCellDictAside(SwapJournal& journal, const QString& home, const QString& file,
                                  const QDateTime& now);
    // Brings back what the record names: each set-aside file over its name
    // in one rename; where the user had none, the file in place is moved to
    // its drop name, out of use, unless a copy is there already (a run
    // stopped after the move: the file in place came since and is the
    // user's); a file that was not there leaves an empty one, so that a
    // second run knows. Before the settings come back, while the account's
    // still list its cloud dictionaries, those the user's settings do not
    // list are deleted from the dictionary folder, as a logout that runs
    // through deletes them (none while either settings file does not read
    // whole); where one cannot be, the settings stay as they are, so that a
    // second run still knows it as the account's. Where an earlier version's
    // logout left a copy in place with no drop name, one that matches its
    // stamp goes and any other file there (also one it wrote no stamp for) is
    // kept out of use under a dated name ("<file>.unmatched.<date>").
    // Nothing of the account's can have come before the stage Fetch, so then
    // nothing is moved aside. A file whose
    // set-aside copy is not there stays as it is, so a second run changes
    // nothing. Last, each cloud dictionary set aside goes back over its name
    // in the dictionary folder (its path into `cellDicts` when given), and
    // their folder goes once empty. The paths of the account's dictionaries
    // deleted go into `cellsRemoved` when given. False when something could
    // not be brought back.
    static bool restore(const SwapJournal& journal, QStringList* cellDicts = nullptr,
                        QStringList* cellsRemoved = nullptr);
    // The swap is over: the record goes, then the copies at their drop
    // names. False when the record could not be removed.
    static bool finish(const QString& home);
    // Any copy at a drop name under `home` (left by a logout stopped after
    // its record went); false when one could not be removed.
    static bool removeDrops(const QString& home);
    // What a file holds, as a short text ("<size>:<SHA-256>"); empty when it
    // cannot be read.
    static QString stamp(const QString& path);

    // The name a set-aside file is kept under: free at the time of the call.
    static QString datedName(const QString& backup, const QDateTime& now);
    // "<path>.bak" when free, else its dated name: a name already taken
    // belongs to no swap of this record (a copy the user made, or one an
    // earlier version left) and stays as it is.
    static QString asideName(const QString& path, const QDateTime& now);
};
