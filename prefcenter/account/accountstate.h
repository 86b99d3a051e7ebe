// Whether an account is stored in "nimbo.ini", and the repair of a swap left
// half-way by a program stopped between the library forgetting the account
// and the user's files coming back.
#pragma once

#include <QString>

namespace prefcenter {

// An account login stands in "nimbo.ini" (an anonymous id does not count).
bool accountStored();

// With no account stored, any backup or marker beside the user's files is the
// remainder of a logout (or an undone login) that was stopped before its swap
// back ended: the swap back is finished now. True when it ran. Safe to run at
// every start: the swap back changes nothing the second time.
bool finishInterruptedSwap(const QString& home);

}  // namespace prefcenter
