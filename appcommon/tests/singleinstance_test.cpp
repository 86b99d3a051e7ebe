// The per-user single-instance key: where it lives (a folder only the user can
// write, whatever another user planted in shared folders), and that it is held
// only by a running process.
#include "singleinstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "test_support.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

constexpr uid_t kOtherUid = 65534;  // nobody

// Fails when the path already exists. The chmod sets the exact mode (for example 0777) that the
// umask would otherwise cut.
bool makeFolder(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// lchown changes the owner of a link itself, not its target. Giving a path to kOtherUid needs
// root.
bool giveToOther(const std::string& path) { return ::lchown(path.c_str(), kOtherUid, kOtherUid) == 0; }

// A good lock folder must be a real folder (through lstat, a link fails S_ISDIR), be owned by the
// effective uid, and have no group or other bits. Only the 0777 bits are compared, so a sticky bit
// is ignored.
bool isPrivateFolderOfOurs(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// A test's two candidate places: a runtime folder and a home.
struct Places {
    std::string runtime;
    std::string home;
};

// None means lockFolderFor returns an empty string and no key is tried.
enum class Expect { Runtime, Home, None };

struct FolderCase {
    const char* name;
    bool needsRoot;  // gives files to another user
    bool runtimeSet;
    bool (*prepare)(const Places&);
    Expect expect;
};

bool nothing(const Places&) { return true; }

// The runtime place exists and is private but belongs to another uid, so it must not be used and
// home is chosen.
bool runtimeFolderOfOther(const Places& p) {
    return makeFolder(p.runtime + "/tavrin", 0700) && giveToOther(p.runtime + "/tavrin");
}

// The runtime place is a link to a folder writable by all, so home is chosen.
bool runtimeFolderIsLink(const Places& p) {
    return makeFolder(p.runtime + "/shared", 0777) &&
           ::symlink("shared", (p.runtime + "/tavrin").c_str()) == 0;
}

// The folder is ours but open to all. It is still chosen, and the later privacy check needs
// lockFolderFor to have narrowed it to 0700.
bool runtimeFolderOpenToAll(const Places& p) { return makeFolder(p.runtime + "/tavrin", 0777); }

// A shared sticky folder as /tmp is, holding the lock files another user
// planted under the names a toolkit's own check used.
bool runtimeSharedWithOldLocks(const Places& p) {
    // Makes the runtime folder sticky and writable by all. The planted files use getuid and the
    // program names, yet the case expects Runtime and every claim Held, so these files must not
    // block.
    if (::chmod(p.runtime.c_str(), 01777) != 0) return false;
    for (const char* name : {"symbolpad", "inkpad", "prefcenter", "firstrun"}) {
        const std::string old =
            p.runtime + "/_d_dtk_single_instance_" + std::to_string(::getuid()) + "_" + name + ".lock";
        testsupport::writeFile(old, "1\n");
        if (!giveToOther(old)) return false;
    }
    return true;
}

// Every home folder level is private, but the last one is given away. With no runtime folder
// either, no place is left.
bool homeFolderOfOther(const Places& p) {
    return makeFolder(p.home + "/.cache", 0700) && makeFolder(p.home + "/.cache/tavrin", 0700) &&
           makeFolder(p.home + "/.cache/tavrin/run", 0700) && giveToOther(p.home + "/.cache/tavrin/run");
}

const FolderCase kFolderCases[] = {
    {"private runtime folder", false, true, nothing, Expect::Runtime},
    {"no runtime folder", false, false, nothing, Expect::Home},
    {"runtime folder taken by another user", true, true, runtimeFolderOfOther, Expect::Home},
    {"runtime folder is a link", false, true, runtimeFolderIsLink, Expect::Home},
    {"runtime folder of ours open to all", false, true, runtimeFolderOpenToAll, Expect::Runtime},
    {"shared runtime with another user's old locks", true, true, runtimeSharedWithOldLocks, Expect::Runtime},
    {"home folder taken, no runtime folder", true, false, homeFolderOfOther, Expect::None},
};

// Names the case in test listings.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class LockFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(LockFolder, IsAFolderOnlyTheUserCanWrite) {
    const FolderCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    TempDir root;
    const Places places{root.file("runtime"), root.file("home")};
    ASSERT_TRUE(makeFolder(places.runtime, 0700) && makeFolder(places.home, 0700));
    ASSERT_TRUE(c.prepare(places)) << c.name;

    // Passing nullptr stands for an unset runtime variable.
    const std::string folder =
        SingleInstance::lockFolderFor(c.runtimeSet ? places.runtime.c_str() : nullptr, places.home);
    switch (c.expect) {
        case Expect::Runtime:
            EXPECT_EQ(places.runtime + "/tavrin", folder) << c.name;
            break;
        case Expect::Home:
            EXPECT_EQ(places.home + "/.cache/tavrin/run", folder) << c.name;
            break;
        case Expect::None:
            EXPECT_EQ("", folder) << c.name;
            return;
    }
    // Each of the four programs must get its own key in the chosen folder; the names differ, so
    // each claim is Held.
    EXPECT_TRUE(isPrivateFolderOfOurs(folder)) << c.name;
    for (const char* name : {"symbolpad", "inkpad", "prefcenter", "firstrun"}) {
        EXPECT_EQ(InstanceClaim::Held, SingleInstance::claim(folder, name)) << c.name << ": " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, LockFolder, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return testsupport::testName(info.param.name);
                         });

TEST(LockFolder, RelativeRuntimeOrHomeIsNoPlace) {
    // Relative paths are refused, and so is a null runtime with an empty home.
    EXPECT_EQ("", SingleInstance::lockFolderFor("relative/runtime", "relative/home"));
    EXPECT_EQ("", SingleInstance::lockFolderFor(nullptr, ""));
}

// A child that takes the key, tells the parent, and holds it until the parent
// closes its end of `release` (or ends at once when hold is false).
pid_t childTakingTheKey(const std::string& folder, bool hold, int* ready) {
    // up carries one byte from child to parent; release stays open from parent to child until the
    // parent closes it.
    int up[2];
    int release[2];
    if (::pipe(up) != 0 || ::pipe(release) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(up[0]);
        ::close(release[1]);
        const char held = SingleInstance::claim(folder, "symbolpad") == InstanceClaim::Held ? 'H' : 'x';
        // Without hold, the child ends straight after reporting. It also ends if the report cannot
        // be written.
        if (::write(up[1], &held, 1) != 1 || !hold) ::_exit(0);
        char byte;
        // read returns 0 only once every write end of release is closed.
        while (::read(release[0], &byte, 1) > 0) {
        }
        ::_exit(0);  // no unlock: the end of the process lets go of the key
    }
    ::close(up[1]);
    ::close(release[0]);
    char held = 0;
    // If the key was not taken, the release end is closed and -1 reported, so the caller's
    // ASSERT_GE fails.
    if (::read(up[0], &held, 1) != 1 || held != 'H') {
        ::close(release[1]);
        release[1] = -1;
    }
    ::close(up[0]);
    *ready = release[1];
    // Returns -1 when a pipe fails. A failed fork also returns -1.
    return pid;
}

TEST(SingleInstanceKey, HeldOnlyWhileItsProcessRuns) {
    TempDir root;
    int release = -1;
    const pid_t running = childTakingTheKey(root.path(), true, &release);
    ASSERT_GT(running, 0);
    ASSERT_GE(release, 0) << "the child could not take the key";
    // The same name is Busy while the child holds it, but a different name is still free.
    EXPECT_EQ(InstanceClaim::Busy, SingleInstance::claim(root.path(), "symbolpad"));
    EXPECT_EQ(InstanceClaim::Held, SingleInstance::claim(root.path(), "inkpad")) << "one key per program";

    ::close(release);
    int status = 0;
    ASSERT_EQ(running, ::waitpid(running, &status, 0));
    // The file stays behind; the lock went with the process.
    EXPECT_TRUE(testsupport::fileExists(root.file("symbolpad.lock")));
    EXPECT_EQ(InstanceClaim::Held, SingleInstance::claim(root.path(), "symbolpad"));
}

TEST(SingleInstanceKey, AKeyLeftByAnEndedProcessDoesNotBlock) {
    TempDir root;
    int release = -1;
    // With hold false, the child exits once it has reported. release may still be an open end that
    // needs closing.
    const pid_t ended = childTakingTheKey(root.path(), false, &release);
    ASSERT_GT(ended, 0);
    int status = 0;
    ASSERT_EQ(ended, ::waitpid(ended, &status, 0));
    if (release >= 0) ::close(release);
    EXPECT_EQ(InstanceClaim::Held, SingleInstance::claim(root.path(), "symbolpad"));
}

TEST(SingleInstanceKey, ALinkInPlaceOfTheLockFileIsRefused) {
    TempDir root;
    testsupport::writeFile(root.file("target"), "");
    ASSERT_EQ(0, ::symlink("target", root.file("firstrun.lock").c_str()));
    // An empty folder and a name with "../" are refused the same way as the link.
    EXPECT_EQ(InstanceClaim::NoPlace, SingleInstance::claim(root.path(), "firstrun"));
    EXPECT_EQ(InstanceClaim::NoPlace, SingleInstance::claim("", "firstrun"));
    EXPECT_EQ(InstanceClaim::NoPlace, SingleInstance::claim(root.path(), "../firstrun"));
}

TEST(SingleInstanceKey, TheProgramsCheckStopsOnlyASecondCopy) {
    TempDir root;
    ScopedEnv runtime("XDG_RUNTIME_DIR", root.path().c_str());
    // The runtime variable points at root, so the key folder is made under it, and the check then
    // finds it private.
    EXPECT_TRUE(claimSingleInstance("prefcenter"));
    EXPECT_TRUE(isPrivateFolderOfOurs(root.file("tavrin")));
    // The same key again, as a second process would meet it.
    EXPECT_FALSE(claimSingleInstance("prefcenter"));
    EXPECT_TRUE(claimSingleInstance("firstrun"));
}

}  // namespace
