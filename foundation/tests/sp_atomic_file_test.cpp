// The one atomic replace and each of its options.
#include "sp_atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "full_disk.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

// Collects a folder's entry names without "." and "..", so a count taken after a save shows
// whether a temporary file was left behind. A folder that cannot be opened gives an empty list.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (struct dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Returns the stat of the path, or of the link itself when link is true. A failed call leaves the
// zero-filled struct, so a missing path reads as mode 0, size 0 and owner 0.
struct stat statOf(const std::string& path, bool link = false) {
    struct stat st {};
    if (link)
        ::lstat(path.c_str(), &st);
    else
        ::stat(path.c_str(), &st);
    return st;
}

// Default options with only follow_links changed, so the two link cases differ in that one option
// alone.
sp::AtomicWriteOptions withLinks(bool follow) {
    sp::AtomicWriteOptions o;
    o.follow_links = follow;
    return o;
}

// With follow on, the write goes through "link" into "real" and the link stays a link. With follow
// off, "link" itself is replaced by a regular file holding "new", and "real" keeps "old". Either
// way exactly the two names remain.
TEST(SpAtomicFile, FollowLinksDecidesWhatIsReplaced) {
    struct Case {
        bool follow;
        bool linkSurvives;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        TempDir tmp;
        testsupport::writeFile(tmp.file("real"), "old");
        ASSERT_EQ(0, ::symlink("real", tmp.file("link").c_str()));
        ASSERT_EQ(0, sp::write_file_atomically(tmp.file("link"), std::string("new"), withLinks(c.follow)));
        EXPECT_EQ(c.linkSurvives, S_ISLNK(statOf(tmp.file("link"), true).st_mode)) << c.follow;
        EXPECT_EQ("new", readFile(tmp.file("link"))) << c.follow;
        EXPECT_EQ(c.linkSurvives ? "new" : "old", readFile(tmp.file("real"))) << c.follow;
        EXPECT_EQ(2u, namesIn(tmp.path()).size()) << "no temporary file left";
    }
}

// A link whose target does not exist becomes a regular file at the link's own name, even with
// follow_links on; no file named "gone" is expected.
TEST(SpAtomicFile, DanglingLinkIsReplacedEitherWay) {
    TempDir tmp;
    ASSERT_EQ(0, ::symlink("gone", tmp.file("link").c_str()));
    ASSERT_EQ(0, sp::write_file_atomically(tmp.file("link"), std::string("new"), withLinks(true)));
    EXPECT_TRUE(S_ISREG(statOf(tmp.file("link"), true).st_mode));
    EXPECT_EQ("new", readFile(tmp.file("link")));
}

// Expected modes under umask 022. An existing file keeps its old permission bits whatever
// new_file_mode says, so 0604 stays 0604 despite 0666. A new file gets new_file_mode less the
// umask: 0666 & ~022 = 0644, and 0600 stays 0600.
TEST(SpAtomicFile, ModeOfOldAndNewFiles) {
    struct Case {
        bool existed;
        unsigned oldMode;
        unsigned newFileMode;
        unsigned expected;  // umask 022
    } cases[] = {
        {true, 0640, 0600, 0640},
        {true, 0604, 0666, 0604},
        {false, 0, 0600, 0600},
        {false, 0, 0666, 0644},
    };
    // The umask is process-wide, so it is fixed to 022 for the table's expectations and put back
    // after the loop.
    const mode_t oldMask = ::umask(022);
    for (const Case& c : cases) {
        TempDir tmp;
        const std::string path = tmp.file("f");
        if (c.existed) {
            testsupport::writeFile(path, "old");
            ::chmod(path.c_str(), c.oldMode);
        }
        sp::AtomicWriteOptions o;
        o.new_file_mode = c.newFileMode;
        ASSERT_EQ(0, sp::write_file_atomically(path, std::string("new"), o));
        EXPECT_EQ(c.expected, statOf(path).st_mode & 07777) << std::oct << c.oldMode << " " << c.newFileMode;
    }
    ::umask(oldMask);
}

// The callback gets the stat of the temporary file just before it would replace the target; its
// size is 5, the length of "newer". Returning false gives kAtomicWriteGivenUp, keeps "old" and
// still leaves a single entry.
TEST(SpAtomicFile, BeforeRenameSeesWhatWillLandAndCanGiveUp) {
    for (bool go : {true, false}) {
        TempDir tmp;
        const std::string path = tmp.file("f");
        testsupport::writeFile(path, "old");
        struct stat seen {};
        sp::AtomicWriteOptions o;
        o.before_rename = [&](const struct stat& temp) {
            seen = temp;
            return go;
        };
        EXPECT_EQ(go ? sp::kAtomicWriteOk : sp::kAtomicWriteGivenUp,
                  sp::write_file_atomically(path, std::string("newer"), o));
        EXPECT_EQ(go ? "newer" : "old", readFile(path));
        EXPECT_EQ(1u, namesIn(tmp.path()).size()) << "no temporary file left";
        EXPECT_EQ(5, seen.st_size);
        // Matching inodes show the callback saw the very file that now sits at the path. When
        // given up, the target is still the old file, so the inodes differ.
        EXPECT_EQ(go, seen.st_ino == statOf(path).st_ino) << "the file renamed into place";
    }
}

// Only root can chown to 4321, so the test skips otherwise. With keep_owner the new file takes
// over uid and gid 4321; without it the file belongs to the writing process, root, so both are 0.
TEST(SpAtomicFile, KeepOwnerAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing an owner needs root";
    struct Case {
        bool keep;
        uid_t expectedUid;
    } cases[] = {{true, 4321}, {false, 0}};
    for (const Case& c : cases) {
        TempDir tmp;
        const std::string path = tmp.file("f");
        testsupport::writeFile(path, "old");
        ASSERT_EQ(0, ::chown(path.c_str(), 4321, 4321));
        sp::AtomicWriteOptions o;
        o.keep_owner = c.keep;
        ASSERT_EQ(0, sp::write_file_atomically(path, std::string("new"), o));
        EXPECT_EQ(c.expectedUid, statOf(path).st_uid) << c.keep;
        EXPECT_EQ(c.expectedUid == 0 ? 0u : 4321u, statOf(path).st_gid) << c.keep;
    }
}

// A FIFO stands at the target. regular_only makes the write fail with "not a regular file" and
// leaves the FIFO in place. Without it the FIFO is replaced by the written file. In both cases one
// entry remains, so no temporary file is left.
TEST(SpAtomicFile, RegularOnlyRefusesOtherTargets) {
    struct Case {
        bool regularOnly;
        int expected;
    } cases[] = {{true, sp::kAtomicWriteFailed}, {false, sp::kAtomicWriteOk}};
    for (const Case& c : cases) {
        TempDir tmp;
        const std::string path = tmp.file("fifo");
        ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
        sp::AtomicWriteOptions o;
        o.regular_only = c.regularOnly;
        std::string error;
        EXPECT_EQ(c.expected, sp::write_file_atomically(path, std::string("new"), o, &error))
            << c.regularOnly;
        EXPECT_EQ(c.regularOnly, S_ISFIFO(statOf(path).st_mode)) << c.regularOnly;
        EXPECT_EQ(c.regularOnly ? "not a regular file" : "", error);
        EXPECT_EQ(1u, namesIn(tmp.path()).size());
    }
}

// Each failure is checked with default options and with keepingAll. A missing parent folder gives
// kAtomicWriteNoTemp and an error naming "create temporary file". An empty path fails with "empty
// path", and a directory target fails with its contents untouched.
TEST(SpAtomicFile, FailuresLeaveTheTargetAndNoTemporaryFile) {
    TempDir tmp;
    for (const sp::AtomicWriteOptions& o : {sp::AtomicWriteOptions(), sp::AtomicWriteOptions::keepingAll()}) {
        std::string error;
        EXPECT_EQ(sp::kAtomicWriteNoTemp,
                  sp::write_file_atomically(tmp.file("no/such/f"), std::string("x"), o, &error));
        EXPECT_NE(std::string::npos, error.find("create temporary file"));
        EXPECT_EQ(sp::kAtomicWriteFailed, sp::write_file_atomically("", std::string("x"), o, &error));
        EXPECT_EQ("empty path", error);

        ASSERT_EQ(0, ::mkdir(tmp.file("d").c_str(), 0755));
        testsupport::writeFile(tmp.file("d/inner"), "kept");
        EXPECT_EQ(sp::kAtomicWriteFailed,
                  sp::write_file_atomically(tmp.file("d"), std::string("x"), o, &error));
        EXPECT_EQ("kept", readFile(tmp.file("d/inner")));
        EXPECT_EQ(1u, namesIn(tmp.path()).size());
        // The directory is removed at the end of each pass, so the second options set starts from
        // the same empty folder.
        ASSERT_EQ(0, ::unlink(tmp.file("d/inner").c_str()));
        ASSERT_EQ(0, ::rmdir(tmp.file("d").c_str()));
    }
}

// A process id that no process has: a child that has been reaped.
pid_t deadPid() {
    // The child exits at once and waitpid reaps it, so the returned id belonged to a real process
    // that no longer runs.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Whether name is among the listed folder entries.
bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A save killed before its rename leaves its temporary file; the next save of the
// same target removes those whose writer is gone, and nothing else.
TEST(SpAtomicFile, NextSaveRemovesTemporaryFilesOfDeadWriters) {
    TempDir tmp;
    const std::string dead = std::to_string(deadPid());
    const std::string self = std::to_string(::getpid());
    struct Leftover {
        std::string name;
        bool removed;
    };
    // Only names shaped exactly "t.ini.tmp.<pid>.<n>.<m>" with decimal fields and the dead
    // writer's id are expected to go. The test's own id and id 1, which always has a running
    // process, count as live writers and stay. Names of other targets stay, and so do names with
    // extra, empty or non-numeric fields.
    const Leftover leftovers[] = {
        {"t.ini.tmp." + dead + ".0.123", true},
        {"t.ini.tmp." + dead + ".17.9", true},
        {"t.ini.tmp." + self + ".999.1", false},  // this process: maybe being written
        {"t.ini.tmp.1.0.1", false},               // a live writer
        {"u.ini.tmp." + dead + ".0.1", false},    // another target
        {"t.ini.tmp." + dead + ".0.1.x", false},  // not our naming
        {"t.ini.tmp." + dead + "..1", false},     // not our naming
        {"t.ini.tmp.x" + dead + ".0.1", false},   // not our naming
        {"xt.ini.tmp." + dead + ".0.1", false},   // another target
    };
    for (const Leftover& l : leftovers) testsupport::writeFile(tmp.file(l.name), "partial");
    ASSERT_EQ(sp::kAtomicWriteOk, sp::write_file_atomically(tmp.file("t.ini"), std::string("new"), {}));
    EXPECT_EQ("new", readFile(tmp.file("t.ini")));
    const std::vector<std::string> names = namesIn(tmp.path());
    for (const Leftover& l : leftovers) EXPECT_EQ(!l.removed, has(names, l.name)) << l.name;
    // Nine leftovers minus the two removed is seven, plus t.ini itself gives 8.
    EXPECT_EQ(names.size(), 8u);
}

// A user file loses group and other access at every write, whatever the umask
// or the mode an earlier writer gave it; the owner's own bits stay.
TEST(SpAtomicFile, UserFileIsTheUsersAlone) {
    // Cases run under umask 0, so the result cannot come from the umask. A new file gets 0600.
    // Existing modes 0644, 0666 and 0640 all lose group and other bits down to 0600. 0400 keeps
    // its owner bits and stays read-only.
    struct Case {
        int oldMode;  // -1: no file before
        unsigned expected;
    } cases[] = {{-1, 0600}, {0644, 0600}, {0666, 0600}, {0640, 0600}, {0400, 0400}};
    const mode_t oldMask = ::umask(0);
    for (const Case& c : cases) {
        TempDir tmp;
        const std::string path = tmp.file("usercustom.bin");
        if (c.oldMode >= 0) {
            testsupport::writeFile(path, "old");
            ::chmod(path.c_str(), c.oldMode);
        }
        ASSERT_EQ(0, sp::write_file_atomically(path, std::string("new"), sp::AtomicWriteOptions::userFile()));
        EXPECT_EQ(c.expected, statOf(path).st_mode & 07777) << std::oct << c.oldMode;
    }
    ::umask(oldMask);
    // userFile is expected to turn on every boolean option, owner_only included.
    const sp::AtomicWriteOptions o = sp::AtomicWriteOptions::userFile();
    EXPECT_TRUE(o.follow_links && o.keep_owner && o.regular_only && o.sync_folder && o.owner_only);
}

// Room held before the disk filled takes the save: it lands, needs no more room,
// and gives back what it held beyond the data. Without it the same save fails.
TEST(SpAtomicFile, ASaveIntoHeldRoomLandsOnAFullDisk) {
    TempDir tmp;
    const std::string path = tmp.file("nimbo.ini");
    testsupport::writeFile(path, "old");
    // FullDisk needs root to mount a tmpfs; without one the test skips, after writing "old".
    testsupport::FullDisk disk(tmp.path(), testsupport::FullDisk::kRoomy);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    // Whole blocks of the file system: room of three, data of one, so that the
    // room given back beyond the data is two blocks, more than the one block
    // the old file frees at the rename.
    struct statvfs fs {};
    ASSERT_EQ(0, statvfs(tmp.path().c_str(), &fs));
    // f_frsize is the unit in which statvfs counts free blocks, so block is the smallest amount of
    // room the file system hands out.
    const size_t block = fs.f_frsize;
    const sp::AtomicWriteOptions plain = sp::AtomicWriteOptions::userFile();
    std::string room;
    // The room is held at its full size of 3 * block, checked through the room file's st_size.
    ASSERT_EQ(sp::kAtomicWriteOk, sp::reserve_room_for_save(path, 3 * block, plain, &room));
    EXPECT_EQ(static_cast<off_t>(3 * block), statOf(room).st_size);
    // After fill(0) no free room is left, so a plain save of one block fails and the target keeps
    // "old".
    disk.fill(0);
    const std::string data(block, 'n');
    EXPECT_NE(sp::kAtomicWriteOk, sp::write_file_atomically(path, data, plain));
    EXPECT_EQ("old", readFile(path));
    sp::AtomicWriteOptions intoRoom = plain;
    intoRoom.reserved_temp = room;
    // Given reserved_temp, the save writes into the held file instead of a new one. Afterwards
    // only the target and the filler remain, so the room file was used up. At least two blocks are
    // free: three held minus one of data, plus whatever the old file freed.
    ASSERT_EQ(sp::kAtomicWriteOk, sp::write_file_atomically(path, data, intoRoom));
    EXPECT_EQ(data, readFile(path));
    EXPECT_EQ(0600u, statOf(path).st_mode & 07777);
    const std::vector<std::string> names = namesIn(tmp.path());
    EXPECT_EQ(2u, names.size());  // the file and the filler
    EXPECT_GE(disk.freeBytes(), 2 * block);
}

// Room is held whole or not at all; a save given the room of another target, or
// room no longer there, makes a temporary file of its own and leaves that alone.
TEST(SpAtomicFile, RoomIsHeldWholeAndOnlyForItsTarget) {
    // A tmpfs with no room makes reserve_room_for_save fail. room, preset to "x", is cleared to
    // "", the error mentions "write", and only the filler is left, so no partial room file stays.
    TempDir tmp;
    const sp::AtomicWriteOptions o = sp::AtomicWriteOptions::userFile();
    {
        testsupport::FullDisk disk(tmp.path(), 0);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        std::string room = "x";
        std::string error;
        EXPECT_EQ(sp::kAtomicWriteFailed, sp::reserve_room_for_save(tmp.file("a"), 8192, o, &room, &error));
        EXPECT_EQ("", room);
        EXPECT_NE(std::string::npos, error.find("write")) << error;
        EXPECT_EQ(1u, namesIn(tmp.path()).size());  // the filler
    }
    std::string room;
    ASSERT_EQ(sp::kAtomicWriteOk, sp::reserve_room_for_save(tmp.file("a"), 10, o, &room));
    // A save of "b" is handed a's real room, a name in a's temporary pattern that does not exist,
    // and a missing file. Each time "b" still lands through its own temporary file.
    for (const std::string& given : {room, tmp.file("a.tmp.1.0.1"), tmp.file("gone")}) {
        sp::AtomicWriteOptions other = o;
        other.reserved_temp = given;
        ASSERT_EQ(sp::kAtomicWriteOk, sp::write_file_atomically(tmp.file("b"), std::string("b"), other));
        EXPECT_EQ("b", readFile(tmp.file("b")));
    }
    // a's room still holds its 10 bytes, and only it and "b" remain, so none of the three saves
    // took the room or left a temporary file.
    EXPECT_EQ(10, statOf(room).st_size);
    EXPECT_EQ(2u, namesIn(tmp.path()).size());
}

// keepingAll turns on the four keeping options but not owner_only, and uses 0666, so a new file's
// mode then comes from the umask. A default set has every option off and mode 0600.
TEST(SpAtomicFile, KeepingAllSetsEveryOption) {
    const sp::AtomicWriteOptions o = sp::AtomicWriteOptions::keepingAll();
    EXPECT_TRUE(o.follow_links);
    EXPECT_TRUE(o.keep_owner);
    EXPECT_TRUE(o.regular_only);
    EXPECT_TRUE(o.sync_folder);
    EXPECT_EQ(0666u, o.new_file_mode);
    EXPECT_FALSE(o.owner_only);
    const sp::AtomicWriteOptions plain;
    EXPECT_FALSE(plain.follow_links || plain.keep_owner || plain.regular_only || plain.sync_folder ||
                 plain.owner_only);
    EXPECT_EQ(0600u, plain.new_file_mode);
}

}  // namespace
