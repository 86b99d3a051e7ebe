/*
 * Checks the start-up thread's file helpers against temporary folders: listDir, the fixed resource
 * table, and prepareWorkingResources. listDir must append only the regular files directly in a
 * folder to what the vector already holds, and return -1 for a missing folder. fixedResources must
 * give twelve entries in load order. prepareWorkingResources is run repeatedly on a home path full
 * of shell characters, and must copy files, write orr.cfg, set modes to 0600, ask a callback
 * before each file and piece, and stop when it answers no.
 */
#include "startup_thread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

TEST(ListDirTest, ListsRegularFilesOnly) {
    testsupport::TempDir dir;
    writeFile(dir.file("a.bin"), "a");
    writeFile(dir.file("notes.txt"), "b");
    mkdir(dir.file("sub").c_str(), 0755);
    writeFile(dir.file("sub/deep.bin"), "c");
    ASSERT_EQ(0, symlink(dir.file("a.bin").c_str(), dir.file("link.bin").c_str()));
    std::vector<std::string> files = {"kept"};
    EXPECT_EQ(0, listDir(dir.path(), files));
    // Only the tail is sorted because listDir's order is not fixed, while "kept" must stay first
    // to prove the list was appended to, not replaced; the symlink and the subfolder's file are
    // expected to be left out.
    std::sort(files.begin() + 1, files.end());
    EXPECT_EQ((std::vector<std::string>{"kept", dir.file("a.bin"), dir.file("notes.txt")}), files);
}

TEST(ListDirTest, MissingFolderIsAnError) {
    std::vector<std::string> files;
    // On failure nothing may be appended, so the vector stays empty.
    EXPECT_EQ(-1, listDir("/nonexistent/kestime/celldcits", files));
    EXPECT_TRUE(files.empty());
}

TEST(FixedResourcesTest, TwelveResourcesInLoadOrder) {
    const std::vector<OrrResource> list = fixedResources("/home/u", "/res/ime");
    const struct {
        const char* name;
        const char* path;
        int id;
    } expected[] = {
        {"SYMBOL_MAP", "/res/ime/pinyin.sym", 0},
        {"SYLLABLE_TABLE", "/res/ime/pinyin.map", 1},
        {"SEQUENCE_CORRECT", "/res/ime/pinyin.map.cor", 3},
        {"MAIN_DICT", "/res/ime/ime.lit", 4},
        {"ENG_DICT", "/res/ime/english.lit", 7},
        {"NONCOMMON_DICT", "/res/ime/ime.non-common.lit", 5},
        {"USER_DICT", "/home/u/.config/tavrin/userdict.bin", 14},
        {"USER_CUSTOM", "/home/u/.config/tavrin/usercustom.bin", 17},
        {"TRAD_SIMPLE", "/res/ime/simple_trad.lit", 20},
        {"UNI_PINYIN", "/res/ime/error_syllable.lit", 19},
        {"POEM_DICT", "/res/ime/poem.lit", 11},
        {"STROKE", "/res/ime/stroke.map", 2},
    };
    // Ids are not sequential (0, 1, 3, 4, 7, 5, ...), so each entry is compared by position, which
    // is the load order.
    ASSERT_EQ(12u, list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(expected[i].name, list[i].name) << i;
        EXPECT_EQ(expected[i].path, list[i].path) << i;
        EXPECT_EQ(expected[i].id, list[i].id) << i;
    }
}

// A home folder whose name would mean something to a shell.
class WorkingResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds $(...), backticks, quotes, ';' and '&': if any step handed it to a shell,
        // a "pwned" or "pwned2" file would appear.
        home = root.file("h $(touch pwned) `touch pwned2`; 'q\" & x");
        ASSERT_EQ(0, mkdir(home.c_str(), 0755));
        wubi = root.file("wubi");
        ASSERT_EQ(0, mkdir(wubi.c_str(), 0755));
        writeFile(wubi + "/wubi86.lit", "table");
        writeFile(wubi + "/orr.cfg", "wubi_table=wubi86.lit\n");
        resDir = home + "/.config/tavrin/res";
    }
    testsupport::TempDir root;
    std::string home, wubi, resDir;
};

TEST_F(WorkingResourcesTest, CopiesAndAppendsWithoutAShell) {
    // Three starts in a row, each expected to leave exactly one resDir line after the installed
    // config line.
    for (int start = 0; start < 3; ++start) {
        ASSERT_EQ(0, prepareWorkingResources(wubi, resDir)) << start;
        // The installed orr.cfg is copied back first, so each start leaves one line.
        EXPECT_EQ("wubi_table=wubi86.lit\n" + resDir + "\n", readFile(resDir + "/orr.cfg")) << start;
    }
    EXPECT_EQ("table", readFile(resDir + "/wubi86.lit"));
    // Relative names: checked in the current directory, as well as under root.
    EXPECT_FALSE(fileExists("pwned"));
    EXPECT_FALSE(fileExists("pwned2"));
    EXPECT_FALSE(fileExists(root.file("pwned")));
}

TEST_F(WorkingResourcesTest, WithoutInstalledConfigTheLinesAccumulate) {
    // Without an installed orr.cfg nothing overwrites the working copy first, so two starts leave
    // two resDir lines.
    unlink((wubi + "/orr.cfg").c_str());
    ASSERT_EQ(0, prepareWorkingResources(wubi, resDir));
    ASSERT_EQ(0, prepareWorkingResources(wubi, resDir));
    EXPECT_EQ(resDir + "\n" + resDir + "\n", readFile(resDir + "/orr.cfg"));
}

// The working copy is the user's alone: a copy an earlier version left
// readable by others is narrowed when the next start writes it again.
TEST_F(WorkingResourcesTest, ACopyReadableByOthersIsNarrowedAtTheNextStart) {
    ASSERT_EQ(0, prepareWorkingResources(wubi, resDir));
    // Widening both copies to 0644 mimics an older copy; the next start must bring each back to
    // 0600.
    for (const char* name : {"/wubi86.lit", "/orr.cfg"}) ASSERT_EQ(0, chmod((resDir + name).c_str(), 0644));
    ASSERT_EQ(0, prepareWorkingResources(wubi, resDir));
    for (const char* name : {"/wubi86.lit", "/orr.cfg"}) {
        struct stat st;
        ASSERT_EQ(0, stat((resDir + name).c_str(), &st)) << name;
        EXPECT_EQ(0600u, st.st_mode & 07777) << name;
    }
}

// The copy tells the start-up of each file and each piece it reads (a slow
// disk is a start that goes on), and stops where fcitx's end finds it,
// appending nothing.
TEST_F(WorkingResourcesTest, CopyTellsEachFileAndPieceAndStopsWhenAsked) {
    // 16484 bytes make pieces of 8192, 8192 and 100.
    writeFile(wubi + "/wubi86.lit", std::string(2 * 8192 + 100, 't'));  // three pieces
    const struct {
        const char* what;
        int stopAt;  // the ask answered no; 0: none
        int expected;
        int asked;
    } cases[] = {
        {"goes on", 0, 0, 2 + 3 + 1},
        {"stopped before the first file", 1, -1, 1},
        {"stopped inside the first file", 2, -1, 2},
    };
    for (const auto& c : cases) {
        testsupport::TempDir other;
        const std::string into = other.file("res");
        int asked = 0;
        // The counter starts at 1, so stopAt 0 never matches and the copy goes on; stopAt 2
        // answers no on the second ask.
        const auto goOn = [&] { return ++asked != c.stopAt; };
        EXPECT_EQ(c.expected, prepareWorkingResources(wubi, into, goOn)) << c.what;
        EXPECT_EQ(c.asked, asked) << c.what;
        // orr.cfg exists only when the copy returned 0; a stopped copy appends nothing.
        EXPECT_EQ(c.expected == 0, fileExists(into + "/orr.cfg")) << c.what;
    }
}

TEST_F(WorkingResourcesTest, MissingInstalledFolderStillAppends) {
    // A missing installed folder returns -1, yet the resDir line is still appended.
    EXPECT_EQ(-1, prepareWorkingResources(root.file("no-such-wubi"), resDir));
    EXPECT_EQ(resDir + "\n", readFile(resDir + "/orr.cfg"));
}

}  // namespace
