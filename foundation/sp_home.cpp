#include "sp_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace sp {

namespace {

std::optional<std::string> passwordHome() {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir) {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_home(unsigned flags) {
    if (flags & kHomePasswordFirst) {
        std::optional<std::string> home = passwordHome();
        if (home) return home;
    }
    const char* home = std::getenv("HOME");
    if (home && (*home || !(flags & kHomeEmptyIsUnset))) return std::string(home);
    if (flags & kHomePasswordFirst) return std::nullopt;  // looked up already
    // A stand-in such as "~" would name a folder in whatever folder the program
    // was started from, which may be someone else's.
    return passwordHome();
}

std::string home_dir(const std::string& fallback, unsigned flags) {
    return find_home(flags).value_or(fallback);
}

std::string home_env(const std::string& unset) {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : unset;
}

}  // namespace sp
