// The user dictionary's writer: snapshots written on its own thread, the newest
// last, nothing waiting lost when it ends; a landing judged by what it
// replaced, and never waited for by a look at the writer.
#include "userdict_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "atomic_file.h"
#include "held_landing.h"
#include "kestime_cfg.h"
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

// A dictionary behind a symbolic link is the file it points to: written in
// place of the link, as any save replaces it.
TEST_F(UserdictWriterTest, ADictionaryBehindALinkIsWritten) {
    testsupport::writeFile(dir.file("real.bin"), "ours");
    ASSERT_EQ(0, symlink("real.bin", path.c_str()));
    writer.rebase(KestimeCfg::stampOf(path));
    writer.submit(path, "ours and more", 1);
    EXPECT_EQ(0, writer.waitIdle());
    EXPECT_EQ("ours and more", testsupport::readFile(path));
    EXPECT_EQ(0, writer.unwritten());
}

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
