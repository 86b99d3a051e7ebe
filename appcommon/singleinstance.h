// One running copy of each graphical program per user. The key is an advisory
// lock (flock) on "<name>.lock" in a folder only the user can write, so another
// user can neither take it nor plant a file that blocks the start; the kernel
// drops the lock when the process ends, however it ends, so a lock left behind
// never blocks the next start.
#pragma once

#include <string>

enum class InstanceClaim {
    Held,     // this process holds the key until it ends
    Busy,     // another process of the user holds it
    NoPlace,  // no private folder or lock file could be had
};

namespace SingleInstance {

// "<runtime>/tavrin" when runtime is an absolute path and that folder can be
// made private, else "<home>/.cache/tavrin/run" (home absolute); made 0700 on
// the way. Empty when neither can be had.
std::string lockFolderFor(const char* runtime, const std::string& home);

// lockFolderFor with $XDG_RUNTIME_DIR and the home of the user's
// password-database entry (HOME when there is none).
std::string lockFolder();

// Takes the key `name` in `folder`, which must be private already. The lock
// file's descriptor stays open for the life of the process and is not inherited
// by programs it starts.
InstanceClaim claim(const std::string& folder, const std::string& name);

}  // namespace SingleInstance

// What a program's start calls: false only when another copy of the program runs
// for this user. Without a private place for the key the program starts anyway
// (a warning says so): being started twice is better than not at all.
bool claimSingleInstance(const std::string& name);
