// Whether a program stopped half-way left work on the user files: a swap's
// record (whole or not), an account's copy at its drop name, a staged cloud
// dictionary. A look, not a repair: no lock, no write, and none of the swap's
// own code, so the usual start, which finds none, pays a few stats for it.
#pragma once

#include <string>

namespace userfiles {

// The look under `home`; anything that cannot be looked at (no access, an
// I/O error) counts as work left, for the repair to judge.
bool workLeft(const std::string& home);

}  // namespace userfiles
