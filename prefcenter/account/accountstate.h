// Whether an account is stored in "nimbo.ini", and the repair at start of a
// login or logout that a stopped program left half-way.
#pragma once

#include <QString>

namespace prefcenter {

// An account login stands in "nimbo.ini" (an anonymous id does not count).
bool accountStored();

// Forgets the account in "nimbo.ini" (session id, user id, phone number and
// the rest of the account keys) without asking the service: the same keys a
// logout empties.
void forgetAccountLocally();

// Finishes or undoes what the swap's record says was under way: a login not
// finished is undone (its account forgotten, the user's files back), a logout
// is finished, and a session whose account is no longer stored gives the
// user's files back. Nothing without a record: a ".bak" of the user's own is
// never taken (a session logged in by a version that kept no record has its
// ".bak" files and markers put on record for its logout). True when it
// brought files back. Safe to run at every start, and again after being
// stopped itself.
bool finishInterruptedSwap(const QString& home);

}  // namespace prefcenter
