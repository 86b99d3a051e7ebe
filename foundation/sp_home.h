// The user's home folder. Callers differ in where they look and in what stands for
// a missing home; both are arguments here so that each keeps its own rule.
#pragma once

#include <optional>
#include <string>

namespace sp {

enum HomeFlags : unsigned {
    kHomeEnv = 0,             // $HOME only; an empty HOME is a home
    kHomeEmptyIsUnset = 1u,   // an empty HOME counts as unset
    kHomePasswordFirst = 2u,  // the password database's entry, then HOME
};

// The home folder, or nothing when none is found by the rule of flags. With
// kHomePasswordFirst an entry with an empty folder counts as none.
std::optional<std::string> find_home(unsigned flags = kHomeEnv);

// find_home, with fallback standing in for a missing home.
std::string home_dir(const std::string& fallback, unsigned flags = kHomeEnv);

}  // namespace sp
