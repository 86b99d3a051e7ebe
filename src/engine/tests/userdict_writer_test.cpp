// The user dictionary's writer: snapshots written on its own thread, the newest
// last, nothing waiting lost when it ends; a landing judged by what it
// replaced, and never waited for by a look at the writer.
#include "userdict_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "dongle_log.h"
#include "held_landing.h"
#include "kestime_cfg.h"
#include "own_process_case.h"
#include "sp_atomic_file.h"
#include "test_support.h"

namespace {

class UserdictWriterTest : public ::testing::Test {
protected:
    // `first` written, then `next` handed in: its landing is waiting while
    // the disk is held.
    void landingHeldAfter(const std::string& first, const std::string& next) {
        writer.submit(path, first, 5);
        ASSERT_EQ(0, writer.waitIdle());
        heldlanding::hold();
        writer.submit(path, next, 5);
        ASSERT_TRUE(heldlanding::waitForLanding());
    }
    void TearDown() override { heldlanding::release(); }

    testsupport::TempDir dir;
    const std::string path = dir.file("userdict.bin");
    UserdictWriter writer;
};

TEST_F(UserdictWriterTest, TheNewestSnapshotLandsLast) {
    for (int i = 0; i < 50; ++i) writer.submit(path, "snapshot " + std::to_string(i));
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_FALSE(writer.busy());
    EXPECT_EQ("snapshot 49", testsupport::readFile(path));
    EXPECT_TRUE(writer.inStep(path));
}

TEST_F(UserdictWriterTest, AFileReplacedAfterOurWriteIsNotOurs) {
    writer.submit(path, "ours");
    ASSERT_EQ(0, writer.waitIdle());
    ASSERT_TRUE(writer.inStep(path));
    // Another program puts its file in place: same size, new file.
    testsupport::writeFile(dir.file("other"), "them");
    ASSERT_EQ(0, rename(dir.file("other").c_str(), path.c_str()));
    EXPECT_FALSE(writer.inStep(path));
}

TEST_F(UserdictWriterTest, ASnapshotNeverLandsOverAFileReplacedSinceOurs) {
    writer.submit(path, "ours", 5);
    ASSERT_EQ(0, writer.waitIdle());
    EXPECT_EQ(0, writer.unwritten());
    testsupport::writeFile(dir.file("other"), "them");
    ASSERT_EQ(0, rename(dir.file("other").c_str(), path.c_str()));
    writer.submit(path, "ours again", 5);
    EXPECT_EQ(UserdictWriter::kReplaced, writer.waitIdle());
    EXPECT_EQ("them", testsupport::readFile(path));
    EXPECT_EQ(5, writer.unwritten()) << "not on disk";
    EXPECT_FALSE(writer.retryFailed()) << "theirs wins: nothing to try again";

    // Once read, their file is the one the dictionary is in step with.
    writer.rebase(KestimeCfg::stampOf(path));
    EXPECT_EQ(0, writer.unwritten());
    writer.submit(path, "theirs and ours", 1);
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_EQ("theirs and ours", testsupport::readFile(path));
    EXPECT_TRUE(writer.inStep(path));
}

// Bytes made on the writer's thread land as handed-in ones do; when none can
// be made, the code is reported and the words stay unwritten.
TEST_F(UserdictWriterTest, BytesAreMadeOnTheWritersThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id maker;
    writer.submit(
        path,
        [&](std::string* bytes) {
            maker = std::this_thread::get_id();
            *bytes = "made there";
            return 0;
        },
        2);
    ASSERT_EQ(0, writer.waitIdle());
    EXPECT_NE(caller, maker);
    EXPECT_EQ("made there", testsupport::readFile(path));
    EXPECT_EQ(0, writer.unwritten());

    writer.submit(
        path, [](std::string*) { return 7; }, 3);
    EXPECT_EQ(7, writer.waitIdle());
    EXPECT_EQ("made there", testsupport::readFile(path));
    EXPECT_EQ(3, writer.unwritten());
}

TEST(UserdictWriter, WhatIsWaitingIsWrittenBeforeTheEnd) {
    testsupport::TempDir dir;
    const std::string path = dir.file("userdict.bin");
    {
        UserdictWriter writer;
        writer.submit(path, "first");
        writer.submit(path, "learned last");
    }
    EXPECT_EQ("learned last", testsupport::readFile(path));
}

TEST_F(UserdictWriterTest, AFailedWriteIsReported) {
    EXPECT_EQ(0, writer.waitIdle()) << "nothing written yet";
    writer.submit(dir.file("missing-folder/userdict.bin"), "words", 3);
    EXPECT_EQ(-4, writer.waitIdle());
    EXPECT_EQ(3, writer.unwritten()) << "its words are not on disk";
}

std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* ent = readdir(d)) {
            const std::string name = ent->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Another program's file put in place by a rename, as an account restore does.
void putInPlace(const testsupport::TempDir& dir, const std::string& path, const std::string& bytes) {
    const std::string from = dir.file("restored");
    testsupport::writeFile(from, bytes);
    ASSERT_EQ(0, rename(from.c_str(), path.c_str()));
}

// Looking at the writer (as every key's check does) never waits for a landing
// held up by the disk, and a snapshot handed in meanwhile lands after it.
TEST_F(UserdictWriterTest, ALookNeverWaitsForASlowLandingAndTheNextSnapshotLandsAfterIt) {
    landingHeldAfter("first", "second");
    EXPECT_EQ(KestimeCfg::stampOf(path), writer.base());
    EXPECT_TRUE(writer.inStep(path));
    EXPECT_TRUE(writer.busy());
    EXPECT_EQ(5, writer.unwritten());
    EXPECT_TRUE(strandedReplacements(path).empty()) << "taken out by a save that is to put it back";
    writer.submit(path, "third", 5);
    EXPECT_TRUE(heldlanding::landingWaiting()) << "the looks above waited for the landing";
    heldlanding::release();
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_EQ("third", testsupport::readFile(path));
    EXPECT_EQ(0, writer.unwritten());
    EXPECT_TRUE(writer.inStep(path));
}

// A dictionary renamed in place between the writer's start and its landing
// (the moment its temporary file is closed) goes back in place.
TEST_F(UserdictWriterTest, AReplacementRenamedInPlaceJustBeforeTheLandingGoesBack) {
    landingHeldAfter("ours", "ours again");
    putInPlace(dir, path, "theirs");
    heldlanding::release();
    EXPECT_EQ(UserdictWriter::kReplaced, writer.waitIdle());
    EXPECT_EQ("theirs", testsupport::readFile(path));
    EXPECT_EQ(5, writer.unwritten());
    EXPECT_EQ(std::vector<std::string>{"userdict.bin"}, folderEntries(dir.path()));
}

// The files in `dir` holding `bytes`.
std::vector<std::string> holding(const testsupport::TempDir& dir, const std::string& bytes) {
    std::vector<std::string> found;
    for (const std::string& name : folderEntries(dir.path())) {
        if (testsupport::readFile(dir.file(name)) == bytes) found.push_back(name);
    }
    return found;
}

// The same, when the put-back of their dictionary fails: ours stays in place
// with its words, theirs is kept beside, and the log says both, not that
// nothing was written.
TEST_F(UserdictWriterTest, AFailedPutBackKeepsTheirsBesideOursWrittenAndSaysSo) {
    if (testsupport::ranInAProcessOfItsOwn()) return;  // the log opens once per process
    testsupport::ScopedEnv home("HOME", dir.path().c_str());
    dongleLibLogInit();
    landingHeldAfter("ours", "ours again");
    putInPlace(dir, path, "theirs");
    heldlanding::refuseAfter(1, EIO);
    heldlanding::release();
    EXPECT_EQ(0, writer.waitIdle());
    heldlanding::refuse(0);
    EXPECT_EQ("ours again", testsupport::readFile(path));
    EXPECT_EQ(0, writer.unwritten());
    EXPECT_TRUE(writer.inStep(path)) << "our own file: nothing to read again";
    const std::vector<std::string> kept = holding(dir, "theirs");
    ASSERT_EQ(1u, kept.size());
    const std::string log = testsupport::readFile(dir.file(".cache/tavrin/ime/fcitx-kestime.log"));
    EXPECT_NE(std::string::npos, log.find("is kept as " + dir.file(kept[0]))) << log;
    EXPECT_EQ(std::string::npos, log.find("not written")) << log;
}

// A copy of our file with its time kept (a backup tool's), or the same bytes
// under a new time, holds nothing of another program's: written over.
TEST_F(UserdictWriterTest, TheSameBytesUnderANewStampAreStillOurs) {
    writer.submit(path, "ours", 5);
    ASSERT_EQ(0, writer.waitIdle());
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    const std::string copy = dir.file("copy");
    testsupport::writeFile(copy, "ours");
    struct timespec times[2] = {st.st_mtim, st.st_mtim};
    ASSERT_EQ(0, utimensat(AT_FDCWD, copy.c_str(), times, 0));
    ASSERT_EQ(0, rename(copy.c_str(), path.c_str()));
    ASSERT_FALSE(writer.inStep(path)) << "a new file";
    writer.submit(path, "ours and more", 5);
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_EQ("ours and more", testsupport::readFile(path));
    EXPECT_EQ(0, writer.unwritten());
}

// A table's case, run where the file system exchanges two files and where it
// does not (its exchange refused for the whole test).
template <class Case>
class WithAndWithoutExchange : public UserdictWriterTest,
                               public ::testing::WithParamInterface<std::tuple<Case, bool>> {
public:
    static std::string name(const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "NoExchange" : "");
    }

protected:
    const Case& c = std::get<0>(this->GetParam());
    heldlanding::Refused noExchange{std::get<1>(this->GetParam()) ? EINVAL : 0};
};

struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // in the folder: name, what it points to
    std::string target;                                      // where the words belong
    const char* before;                                      // what it holds first; null: not there
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

// A dictionary behind a symbolic link (a dotfiles manager's) is the file it
// points to: each save lands there and the link stays, also where the file
// system has no exchange. A link whose file is not there yet is no other
// program's dictionary: the save creates the file through it.
class LinkedDictionary : public WithAndWithoutExchange<LinkCase> {};

TEST_P(LinkedDictionary, IsWrittenThroughTheLink) {
    ASSERT_EQ(0, mkdir(dir.file("dotfiles").c_str(), 0700));
    if (c.before) testsupport::writeFile(dir.file(c.target), c.before);
    for (const auto& link : c.links) ASSERT_EQ(0, symlink(link.second.c_str(), dir.file(link.first).c_str()));
    writer.rebase(KestimeCfg::stampOf(path));  // as read at start: the file, or none
    for (const char* bytes : {"ours and more", "and more again"}) {
        writer.submit(path, bytes, 1);
        EXPECT_EQ(0, writer.waitIdle());
        EXPECT_EQ(bytes, testsupport::readFile(dir.file(c.target)));
        EXPECT_EQ(0, writer.unwritten());
        EXPECT_TRUE(writer.inStep(path));
    }
    for (const auto& link : c.links) {
        struct stat st;
        ASSERT_EQ(0, lstat(dir.file(link.first).c_str(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " replaced by a file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkedDictionary,
    ::testing::Combine(
        ::testing::Values(LinkCase{"ToADictionary", {{"userdict.bin", "real.bin"}}, "real.bin", "ours"},
                          LinkCase{"Dangling", {{"userdict.bin", "real.bin"}}, "real.bin", nullptr},
                          LinkCase{"DanglingIntoAFolder",
                                   {{"userdict.bin", "dotfiles/userdict.bin"}},
                                   "dotfiles/userdict.bin",
                                   nullptr},
                          LinkCase{"ThroughTwoLinks",
                                   {{"userdict.bin", "dotfiles/userdict.bin"},
                                    {"dotfiles/userdict.bin", "../real.bin"}},
                                   "real.bin",
                                   "ours"}),
        ::testing::Bool()),
    LinkedDictionary::name);

struct ModeCase {
    const char* name;
    bool linked;    // userdict.bin is a link to real.bin, where the save lands
    mode_t before;  // the old file's mode; 0: there is none
    mode_t after;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

// A saved dictionary is the user's alone, whatever mode an earlier version
// left its file with: group and other lose their access and the owner's own
// bits stay, also at the file a link points to (the link stays a link), with
// or without an exchange.
class SavedDictionaryMode : public WithAndWithoutExchange<ModeCase> {};

TEST_P(SavedDictionaryMode, IsTheUsersAlone) {
    const std::string target = c.linked ? dir.file("real.bin") : path;
    if (c.linked) {
        ASSERT_EQ(0, symlink("real.bin", path.c_str()));
    }
    if (c.before) {
        testsupport::writeFile(target, "ours");
        ASSERT_EQ(0, chmod(target.c_str(), c.before));
    }
    writer.rebase(KestimeCfg::stampOf(path));  // as read at start: the file, or none
    writer.submit(path, "ours and more", 1);
    ASSERT_EQ(0, writer.waitIdle());
    EXPECT_EQ("ours and more", testsupport::readFile(target));
    struct stat st;
    ASSERT_EQ(0, lstat(target.c_str(), &st));
    EXPECT_EQ(c.after, st.st_mode & 07777) << std::oct << c.before << " became " << (st.st_mode & 07777);
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_EQ(c.linked, S_ISLNK(st.st_mode)) << "userdict.bin a link";
}

const ModeCase kModeCases[] = {
    {"ReadableByAll", false, 0644, 0600},  {"SharedWithTheGroup", false, 0660, 0600},
    {"ReadOnlyForAll", false, 0444, 0400}, {"New", false, 0, 0600},
    {"BehindALink", true, 0644, 0600},
};

INSTANTIATE_TEST_SUITE_P(Table, SavedDictionaryMode,
                         ::testing::Combine(::testing::ValuesIn(kModeCases), ::testing::Bool()),
                         SavedDictionaryMode::name);

// A link whose folder is not there (not mounted yet): the failed save says
// where it meant to write and how many words it keeps, and lands there once
// the folder is.
TEST_F(UserdictWriterTest, ASaveBehindALinkToAMissingFolderSaysWhereAndKeepsTheWords) {
    if (testsupport::ranInAProcessOfItsOwn()) return;  // the log opens once per process
    testsupport::ScopedEnv home("HOME", dir.path().c_str());
    dongleLibLogInit();
    ASSERT_EQ(0, symlink("mnt/userdict.bin", path.c_str()));
    writer.rebase(KestimeCfg::stampOf(path));
    writer.submit(path, "ours", 5);
    EXPECT_EQ(-4, writer.waitIdle());
    EXPECT_EQ(5, writer.unwritten());
    const std::string log = testsupport::readFile(dir.file(".cache/tavrin/ime/fcitx-kestime.log"));
    for (const std::string& told :
         {dir.file("mnt/userdict.bin") + ", where the symbolic link points",
          std::string("No such file or directory"), std::string("5 learned words kept")})
        EXPECT_NE(std::string::npos, log.find(told)) << told << " not in:\n" << log;

    ASSERT_EQ(0, mkdir(dir.file("mnt").c_str(), 0700));
    std::this_thread::sleep_for(UserdictWriter::kRetryFirst);
    ASSERT_TRUE(writer.retryFailed());
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_EQ("ours", testsupport::readFile(dir.file("mnt/userdict.bin")));
    EXPECT_EQ(0, writer.unwritten());
    struct stat st;
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Where the file system has no exchange, the file in place is looked at, then
// ours renamed over it: a new file, our own file and another program's.
TEST_F(UserdictWriterTest, WithoutAnExchangeOnlyOurOwnFileIsWrittenOver) {
    heldlanding::Refused noExchange(EINVAL);
    writer.submit(path, "ours", 5);
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_EQ("ours", testsupport::readFile(path));
    writer.submit(path, "ours again", 5);
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_EQ("ours again", testsupport::readFile(path));
    EXPECT_TRUE(writer.inStep(path));
    EXPECT_EQ(0, writer.unwritten());

    putInPlace(dir, path, "theirs");
    writer.submit(path, "ours once more", 5);
    EXPECT_EQ(UserdictWriter::kReplaced, writer.waitIdle());
    EXPECT_EQ("theirs", testsupport::readFile(path));
    EXPECT_EQ(5, writer.unwritten());
    EXPECT_EQ(std::vector<std::string>{"userdict.bin"}, folderEntries(dir.path()));
}

struct StoppedPutBack {
    const char* name;
    int landing;  // the exchange (or rename) the save stops at: 1 lands ours, 2 puts theirs back
    bool after;   // once it is made
    bool fails;   // instead of stopping there, the put-back fails
};

void PrintTo(const StoppedPutBack& c, std::ostream* out) { *out << c.name; }

// Another program's dictionary that a save's exchange took out of place (or
// was about to) is kept when the save stops before putting it back: fcitx
// killed at each point of the window, or the put-back failing. Neither the
// next start's save nor the settings programs' sweep of stale temporary
// files removes it, and a copy out of place is among those the next start
// names.
class StoppedSave : public UserdictWriterTest, public ::testing::WithParamInterface<StoppedPutBack> {};

TEST_P(StoppedSave, KeepsTheOtherProgramsDictionary) {
    testsupport::writeFile(path, "theirs");
    const StoppedPutBack& c = GetParam();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (c.fails) {
            heldlanding::refuseAfter(1, EIO);
        } else {
            heldlanding::exitAt(c.landing, c.after);
        }
        struct stat written;
        replaceExpectedFile(
            path, "ours", 4, [](const std::string&, const struct stat*) { return false; }, &written);
        _exit(c.fails ? 0 : 3);  // a stop point never reached
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::vector<std::string> theirs = holding(dir, "theirs");
    ASSERT_EQ(1u, theirs.size()) << "after the stop";
    if (theirs[0] == "userdict.bin") return;  // in place: the next start loads it
    const std::vector<std::string> named = strandedReplacements(path);
    EXPECT_NE(named.end(), std::find(named.begin(), named.end(), dir.file(theirs[0])))
        << theirs[0] << " is not named";
    struct stat written;
    EXPECT_EQ(0, replaceExpectedFile(
                     path, "next start", 10, [](const std::string&, const struct stat*) { return true; },
                     &written));
    sp::remove_stale_temps_in(dir.path());
    EXPECT_EQ(1u, holding(dir, "theirs").size()) << "removed by the next start";
}

INSTANTIATE_TEST_SUITE_P(Table, StoppedSave,
                         ::testing::Values(StoppedPutBack{"KilledBeforeTheExchange", 1, false, false},
                                           StoppedPutBack{"KilledAfterTheExchange", 1, true, false},
                                           StoppedPutBack{"KilledBeforeThePutBack", 2, false, false},
                                           StoppedPutBack{"KilledAfterThePutBack", 2, true, false},
                                           StoppedPutBack{"PutBackFails", 0, false, true}),
                         [](const ::testing::TestParamInfo<StoppedPutBack>& info) {
                             return info.param.name;
                         });

// A file renamed over ours while a refused one is put back is newer than it:
// it stays in place, and nothing is left beside it.
TEST_F(UserdictWriterTest, ANewerReplacementDuringThePutBackStaysInPlace) {
    testsupport::writeFile(path, "first replacement");
    const std::string newer = dir.file("newer");
    testsupport::writeFile(newer, "second replacement");
    struct stat written;
    const int rc = replaceExpectedFile(
        path, "ours", 4,
        [&](const std::string&, const struct stat*) { return rename(newer.c_str(), path.c_str()) != 0; },
        &written);
    EXPECT_EQ(UserdictWriter::kReplaced, rc);
    EXPECT_EQ("second replacement", testsupport::readFile(path));
    EXPECT_EQ(std::vector<std::string>{"userdict.bin"}, folderEntries(dir.path()));
}

}  // namespace
