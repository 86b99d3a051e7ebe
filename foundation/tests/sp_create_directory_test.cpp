// The one "mkdir -p": the mode of new levels and what counts as done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "sp_path.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;

// Permission bits of a path, or 0 when stat fails, so a missing directory shows as mode 0.
unsigned modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

struct ModeCase {
    unsigned mode;
    unsigned umask;
    unsigned expected;
};

// Both new levels get the mode less the umask, e.g. 0777 with umask 027 gives 0750. The umask is
// restored before the asserts, so a failing case cannot change it for later ones.
TEST(SpCreateDirectory, NewLevelsGetTheModeLessTheUmask) {
    const ModeCase cases[] = {{0755, 022, 0755}, {0700, 022, 0700}, {0700, 0, 0700}, {0777, 027, 0750}};
    for (const ModeCase& c : cases) {
        TempDir tmp;
        const mode_t old = ::umask(c.umask);
        const int rc = sp::create_directory(tmp.file("a/b").c_str(), false, true, c.mode);
        ::umask(old);
        ASSERT_EQ(0, rc) << std::oct << c.mode;
        EXPECT_EQ(c.expected, modeOf(tmp.file("a"))) << std::oct << c.mode;
        EXPECT_EQ(c.expected, modeOf(tmp.file("a/b"))) << std::oct << c.mode;
    }
}

// Without a mode argument a new level gets 0755 under umask 022, while the existing "old" keeps
// its 0700.
TEST(SpCreateDirectory, DefaultModeIs0755AndExistingLevelsKeepTheirs) {
    TempDir tmp;
    ASSERT_EQ(0, ::mkdir(tmp.file("old").c_str(), 0700));
    const mode_t old = ::umask(022);
    EXPECT_EQ(0, sp::create_directory(tmp.file("old/new").c_str(), false, true));
    ::umask(old);
    EXPECT_EQ(0700u, modeOf(tmp.file("old")));
    EXPECT_EQ(0755u, modeOf(tmp.file("old/new")));
}

struct OutcomeCase {
    const char* what;
    const char* prepare;  // "", "dir" or "file" at "x"
    const char* target;
    bool failIfExist;
    bool recursive;
    int expected;
};

// Failures from the function's own checks return -1, while a file standing in the path returns
// EEXIST. Without recursive even a lone missing last level fails. An existing directory counts as
// done unless failIfExist is set. Null and empty paths give -1.
TEST(SpCreateDirectory, Outcomes) {
    const OutcomeCase cases[] = {
        {"missing levels", "", "x/y/z", false, true, 0},
        {"nested without recursive", "", "x/y", false, false, -1},
        {"last level only", "dir", "x/y", false, false, -1},  // a temporary folder is nested too
        {"already there", "dir", "x", false, true, 0},
        {"already there, must be new", "dir", "x", true, true, -1},
        {"a file in the way", "file", "x", false, true, EEXIST},
        {"a file as parent", "file", "x/y", false, true, EEXIST},
    };
    for (const OutcomeCase& c : cases) {
        TempDir tmp;
        if (std::string(c.prepare) == "dir") ::mkdir(tmp.file("x").c_str(), 0755);
        if (std::string(c.prepare) == "file") testsupport::writeFile(tmp.file("x"), "data");
        EXPECT_EQ(c.expected, sp::create_directory(tmp.file(c.target).c_str(), c.failIfExist, c.recursive))
            << c.what;
    }
    EXPECT_EQ(-1, sp::create_directory(nullptr, false, true));
    EXPECT_EQ(-1, sp::create_directory("", false, true));
}

}  // namespace
