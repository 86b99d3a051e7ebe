// The user's home folder. Callers differ in where they look first and in what an
// empty HOME means; both are arguments here so that each keeps its own rule.
#pragma once

#include <optional>
#include <string>

namespace sp {

enum HomeFlags : unsigned {
    kHomeEnv = 0,             // $HOME first; an empty HOME is a home
    kHomeEmptyIsUnset = 1u,   // an empty HOME counts as unset
    kHomePasswordFirst = 2u,  // the password database's entry, then HOME
};

// The home folder: HOME, or the password database's entry for this user when
// HOME is unset (never a path relative to the working folder), in the order
// of flags. Nothing when neither gives one; an entry with an empty folder
// counts as none.
std::optional<std::string> find_home(unsigned flags = kHomeEnv);

// find_home, with fallback standing in for a missing home.
std::string home_dir(const std::string& fallback, unsigned flags = kHomeEnv);

// The value of HOME as it is, or `unset` (for log lines that show it).
std::string home_env(const std::string& unset);

}  // namespace sp
