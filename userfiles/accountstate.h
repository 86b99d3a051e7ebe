// Whether an account is stored in "nimbo.ini", and the repair at start of a
// login or logout that a stopped program left half-way.
#pragma once

#include <QString>
#include <QStringList>

#include "swapjournal.h"

namespace userfiles {

// An account login stands in "nimbo.ini" (an anonymous id does not count).
bool accountStored();

// Forgets the account in "nimbo.ini" (session id, user id, phone number and
// the rest of the account keys) without asking the service: the same keys a
// logout empties.
void forgetAccountLocally();
// accountStored() as "nimbo.ini" holds it on disk, read again: the library
// empties the keys it holds also when the file cannot be written.
bool accountStoredOnDisk();

// The record of the swap the user files are in, into `journal`: the one on
// disk when it reads whole. One that does not (cut, another program's, not a
// regular file) is kept for inspection under a dated name, and the program
// goes on as with no record: while an account is stored, the files set
// aside are put on record for its logout (the damaged record keeps its place
// until that record replaces it), each file's newest (logged
// in by a version that kept no record: only when each of the three has a
// ".bak" or an ".absent" marker, as that version swapped them; after a record
// was set aside: the three files, each without a copy set aside taken as the
// account's copy). Ok: there is a record to
// follow; None: nothing to follow; Damaged: a record that does not read is
// still in the way (also when, logged in, its session could not be put on
// record: it stays, and the next call meets it again).
SwapJournal::Read recordOfSwap(const QString& home, SwapJournal* journal);

// What the repair of a stopped swap came to.
enum class SwapRepair {
    // Nothing was left half-way: no record, or the account's session stands.
    Nothing,
    // A login or logout stopped half-way was finished or undone.
    Finished,
    // Work is left that could not be done (logged, with why): the files in
    // place may be ones a later repair takes out of use.
    Failed,
};

// Finishes or undoes what the swap's record says was under way: a login not
// finished is undone (its account forgotten, the user's files back), a logout
// is finished, and a session whose account is no longer stored gives the
// user's files back. A login whose files are in place and stand is finished
// as the settings program finishes it: the user's cloud dictionaries that the
// account's settings do not list are set aside (CellDictAside::setAsideUnlisted;
// the caller keeps other setters-aside out). Nothing without a record: a
// ".bak" of the user's own is never taken while nobody is logged in. Failed
// when the swap back cannot be put on record or the account cannot be
// forgotten (a full disk: it stays logged in as it was), when a file cannot be
// brought back or the record removed (a read-only folder, a failed disk), and
// when a damaged record cannot be set aside or replaced. The paths of the
// cloud dictionaries put back go into `cellDicts`, and those of the account's
// deleted or of the user's set aside into `cellsRemoved`, when given. Safe to
// run at every start, and again after being stopped itself.
SwapRepair repairInterruptedSwap(const QString& home, QStringList* cellDicts = nullptr,
                                 QStringList* cellsRemoved = nullptr);
// repairInterruptedSwap: true when Finished.
bool finishInterruptedSwap(const QString& home, QStringList* cellDicts = nullptr,
                           QStringList* cellsRemoved = nullptr);

}  // namespace userfiles
