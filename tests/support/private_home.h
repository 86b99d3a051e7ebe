// A private HOME, TMPDIR and password-database home for an offscreen GUI
// program run from the build tree (the GUI tests' main, the benchmarks): the
// password database's home is pointed at the private HOME through nss_wrapper,
// which must be preloaded before the first lookup.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace privatehome {

// A new folder "<what>-XXXXXX" under KESTIME_TEST_TMP (or `fallbackRoot`).
inline std::string makePrivateFolder(const char* what, const std::string& fallbackRoot) {
    const char* base = getenv("KESTIME_TEST_TMP");
    std::string root = base && *base ? base : fallbackRoot;
    mkdir(root.c_str(), 0700);
    std::string tmpl = root + "/gui-" + what + "-XXXXXX";
    const char* made = mkdtemp(&tmpl[0]);
    return made ? made : "/tmp";
}

inline bool writeText(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = fputs(text.c_str(), f) >= 0;
    return fclose(f) == 0 && ok;
}

// nss_wrapper reads these variables on the first lookup, so nothing may ask
// the password database before this runs.
inline void redirectPasswordHome(const std::string& home, const std::string& folder) {
    const char* user = getenv("USER");
    std::string name = user && *user ? user : "kestime-test";
    std::string uid = std::to_string(getuid());
    std::string gid = std::to_string(getgid());
    std::string passwd = folder + "/passwd";
    std::string group = folder + "/group";
    if (!writeText(passwd, name + ":x:" + uid + ":" + gid + ":gui test:" + home + ":/bin/sh\n") ||
        !writeText(group, name + ":x:" + gid + ":\n")) {
        fprintf(stderr, "private_home: cannot write the password files in %s\n", folder.c_str());
        return;
    }
    setenv("NSS_WRAPPER_PASSWD", passwd.c_str(), 1);
    setenv("NSS_WRAPPER_GROUP", group.c_str(), 1);
}

// Starts the program again with `preload` (and `lsanOptions` when none are
// set) unless it already runs with them; returns only when it does.
inline void ensurePreloads(char** argv, const char* preload, const char* lsanOptions) {
    const char* current = getenv("LD_PRELOAD");
    if ((current && strstr(current, preload)) || getenv("KESTIME_GUI_TEST_RESTARTED")) return;
    setenv("KESTIME_GUI_TEST_RESTARTED", "1", 1);
    setenv("LD_PRELOAD", preload, 1);
    if (*lsanOptions && !getenv("LSAN_OPTIONS")) setenv("LSAN_OPTIONS", lsanOptions, 1);
    execv("/proc/self/exe", argv);
    fprintf(stderr, "private_home: cannot start again with LD_PRELOAD=%s\n", preload);
}

// HOME, TMPDIR, XDG_RUNTIME_DIR and the password-database home, all private.
inline std::string enterPrivateHome(const std::string& fallbackRoot) {
    std::string home = makePrivateFolder("home", fallbackRoot);
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", makePrivateFolder("tmp", fallbackRoot).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", getenv("TMPDIR"), 1);
    redirectPasswordHome(home, makePrivateFolder("nss", fallbackRoot));
    return home;
}

}  // namespace privatehome
