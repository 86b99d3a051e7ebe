// At the module's start, before it reads the user files: what a program
// stopped half-way left of them (an account's login or logout, a cloud
// dictionary install, often cut short by the end of the last session) is
// finished first, as the settings program would at its own start. So the
// module types into the user's own files once the account is logged out,
// never into the account's copies a stopped logout left in place.
#pragma once

// On fcitx's main thread, at create: the swap's own messages go to the
// module's log.
void finishUserFilesWorkAtStart();
