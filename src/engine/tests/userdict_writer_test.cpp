// The user dictionary's writer: snapshots written on its own thread, the newest
// last, nothing waiting lost when it ends.
#include "userdict_writer.h"

#include <gtest/gtest.h>

#include <thread>

#include "kestime_cfg.h"
#include "test_support.h"

namespace {

class UserdictWriterTest : public ::testing::Test {
protected:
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

}  // namespace
