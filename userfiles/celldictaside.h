// A cloud dictionary of the user's that an account's session takes out of
// use (the account's settings, or settings restored from it, do not list it)
// is set aside with the user files rather than deleted: into the swap's
// folder for them, on record before it moves, so that the logout, the undo
// of a login and the repair at the next start put it back byte for byte,
// with no download. A dictionary is the user's when the user's own settings,
// set aside by the login, list it; one that came with the account is deleted
// as before, and so is any while nobody is logged in.
#pragma once

#include <QString>
#include <QStringList>

class CellDictAside {
public:
    enum Outcome {
        // No swap on record: nobody is logged in, the file may go.
        NoSession,
        // Not the user's (the account's, or one in place while the user's
        // own is already set aside): the file may go.
        NotUsers,
        // Moved aside under the swap's record.
        SetAside,
        // The user's, or not known to be someone else's, and not movable (a
        // record that does not read or cannot be written, a dictionary
        // outside the swap's folder): it stays where it is.
        KeptInPlace,
    };

    // Before the dictionary `file` ("<id>.bin") is taken out of use: where it
    // is the user's while an account is logged in under `home`, moves it aside.
    // While a start is repairing the user files (SwapLock::StartRepair), which
    // may set dictionaries aside on the same record, the file is kept in place
    // for that start or the next to set aside.
    static Outcome takeOutOfUse(const QString& home, const QString& file);
    // Logged in under `home`: each dictionary of the user's in the folder that
    // the settings in place do not list is set aside, as the settings program
    // does once a login's files are in place (a login stopped before that
    // leaves them loaded). None while those settings do not read whole. The
    // paths set aside. For the start's repair, which holds the start's lock.
    static QStringList setAsideUnlisted(const QString& home);
    // The file must not be deleted.
    static bool keepsFile(Outcome outcome) { return outcome == SetAside || outcome == KeptInPlace; }
};
