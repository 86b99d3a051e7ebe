// The logging library's own helpers and its file output object.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dongle_log_io.h"
#include "dongle_log_open.h"
#include "dongle_log_utils.h"
#include "log_test_helpers.h"

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Input HOME and the expected folder. A folder starting with "PW/" stands for the password
// database's home.
struct LogPathCase {
    const char* home;  // null: HOME unset
    const char* folder;
};

// The log folder is HOME joined as the path helper joins, no doubled "/"; an
// unset or empty HOME gives the password database's home, never a folder
// relative to the working one ("PW" below).
TEST(DongleLogOpen, LogPathsJoinHomeLikeThePathHelper) {
    // The rows cover a plain home, a trailing slash, the root, an empty HOME and an unset HOME;
    // the last two must resolve through the password entry.
    const LogPathCase cases[] = {
        {"/home/u", "/home/u/.cache/tavrin/ime/"},
        {"/home/u/", "/home/u/.cache/tavrin/ime/"},
        {"/", "/.cache/tavrin/ime/"},
        {"", "PW/.cache/tavrin/ime/"},
        {nullptr, "PW/.cache/tavrin/ime/"},
    };
    const std::string pw = testsupport::passwordHome();
    ASSERT_FALSE(pw.empty()) << "the test user has a password entry";
    for (const LogPathCase& c : cases) {
        ScopedEnv env("HOME", c.home);
        const ImeLogPaths paths = imeLogPaths("probe");
        const std::string shown = c.home ? c.home : "(unset)";
        std::string folder = c.folder;
        // substr(2) keeps the slash: "PW/.cache/tavrin/ime/" becomes pw + "/.cache/tavrin/ime/".
        if (folder.rfind("PW/", 0) == 0) folder = pw + folder.substr(2);
        EXPECT_EQ(folder + "probe.log", paths.logFile) << shown;
        EXPECT_EQ(folder + "probe.ini", paths.cfgFile) << shown;
    }
}

struct Ln2Case {
    unsigned long n;
    int expected;
};

// ln2 gives the smallest k with 2^k at least n. For example, 5 gives 3 because 8 is at least 5 and
// 4 is not; 0 and 1 both give 0.
TEST(DongleLogUtils, Ln2RoundsUp) {
    const Ln2Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {128, 7}, {256, 8}};
    for (const Ln2Case& c : cases) EXPECT_EQ(KEST_DONGLELOG::ln2(c.n), c.expected) << c.n;
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool expected;
};

// '*' matches any run and '?' exactly one character, case-sensitively. An empty pattern matches
// only an empty name, and a null pattern or null name gives false.
TEST(DongleLogUtils, MatchStringWildcards) {
    const MatchCase cases[] = {
        {"log_*.donglelog", "log_2024-01-02_03-04-05 123.donglelog", true},
        {"log_*.donglelog", "log.donglelog", false},
        {"log_*.donglelog", "log_1.donglelog.bak", false},
        {"log_*.donglelog", "log_1.donglelog_0001.donglelog", false},  // no backtracking
        {"log_*", "log_anything", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"A*", "abc", false},  // case-sensitive
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(KEST_DONGLELOG::match_string(c.pattern, c.name), c.expected) << c.pattern << " " << c.name;
    EXPECT_FALSE(KEST_DONGLELOG::match_string(nullptr, "x"));
    EXPECT_FALSE(KEST_DONGLELOG::match_string("x", nullptr));
}

// Joining collapses a doubled separator and does not double it at the seam ("/var/log/" plus
// "/x.log" gives "/var/log/x.log"). A result longer than DONGLELOG_MAX_PATH returns null and
// leaves the buffer as it was; a null buffer also returns null.
TEST(DongleLogUtils, CatPathJoinsAndRefusesLongPaths) {
    char path[DONGLELOG_MAX_PATH + 1] = "";
    ASSERT_NE(KEST_DONGLELOG::cat_path(path, "dir//name.log", '/'), nullptr);
    EXPECT_STREQ(path, "dir/name.log");

    strcpy(path, "/var/log/");
    ASSERT_NE(KEST_DONGLELOG::cat_path(path, "/x.log", '/'), nullptr);
    EXPECT_STREQ(path, "/var/log/x.log");

    strcpy(path, "/folder/");
    // "/folder/" plus DONGLELOG_MAX_PATH more characters is longer than the limit allows.
    const std::string longName(DONGLELOG_MAX_PATH, 'n');
    EXPECT_EQ(KEST_DONGLELOG::cat_path(path, longName.c_str(), '/'), nullptr);
    EXPECT_STREQ(path, "/folder/");
    EXPECT_EQ(KEST_DONGLELOG::cat_path(nullptr, "x", '/'), nullptr);
}

// normalize_path turns backslashes into the separator, collapses repeats and returns the new
// length: "a\b//c" becomes "a/b/c", length 5. is_abs_path accepts a leading separator or a "c:"
// form but not "~". path_to_dir_tree lists each prefix folder and gives -1 for an empty path.
TEST(DongleLogUtils, PathParts) {
    char path[32] = "a\\b//c";
    EXPECT_EQ(KEST_DONGLELOG::normalize_path(path, '/'), 5);
    EXPECT_STREQ(path, "a/b/c");
    EXPECT_EQ(KEST_DONGLELOG::pathname_to_path("/x/y.d/app.log", '/'), "/x/y.d/");
    EXPECT_EQ(KEST_DONGLELOG::pathname_to_name("/x/y.d/app.log", '/'), "app.log");
    EXPECT_EQ(KEST_DONGLELOG::pathname_to_noextname("/x/y.d/app.log", '/'), "app");
    EXPECT_EQ(KEST_DONGLELOG::pathname_to_noextname("/x/y.d/app", '/'), "app");
    EXPECT_TRUE(KEST_DONGLELOG::is_abs_path("/a"));
    EXPECT_TRUE(KEST_DONGLELOG::is_abs_path("c:x"));
    EXPECT_FALSE(KEST_DONGLELOG::is_abs_path("~/a"));

    std::vector<std::string> tree;
    ASSERT_EQ(KEST_DONGLELOG::path_to_dir_tree("/a/b", tree), 0);
    EXPECT_EQ(tree, (std::vector<std::string>{"/a", "/a/b"}));
    EXPECT_EQ(KEST_DONGLELOG::path_to_dir_tree("", tree), -1);
}

TEST(DongleLogUtils, SplitAndTrim) {
    std::vector<std::string> parts;
    // Spaces are trimmed and the piece between ",," is dropped. The quoted piece 'b;c' is kept
    // whole, quotes included, so the ';' inside it does not split.
    KEST_DONGLELOG::split_str(" a ; 'b;c' ,, d ", parts, ";,", true, true, true);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "'b;c'", "d"}));

    parts.clear();
    // With these flags, the empty value after "=" stays as its own piece.
    KEST_DONGLELOG::split_str("k = ", parts, "=", true, false, false);
    EXPECT_EQ(parts, (std::vector<std::string>{"k", ""}));

    parts.clear();
    // A piece is cut to DONGLELOG_MAX_PIECE - 1 characters: 500 'x' come back shorter.
    KEST_DONGLELOG::split_str(std::string(500, 'x').c_str(), parts, ";", false, false, false);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].size(), static_cast<size_t>(DONGLELOG_MAX_PIECE - 1));

    // Leading tab and spaces and trailing space, CR and LF are all removed. The return value is
    // the remaining length, 5.
    char text[] = "\t  value \r\n";
    EXPECT_EQ(KEST_DONGLELOG::trim_str(text, ' '), 5);
    EXPECT_STREQ(text, "value");
}

// Without the third flag, a missing parent makes creation fail with -1. With it, both levels are
// made with mode 0700. An existing folder succeeds again, unless the second flag is set, which
// returns -1.
TEST(DongleLogUtils, CreateDirectoryMakesPrivateLevels) {
    TempDir tmp;
    const std::string deep = tmp.file("one/two");
    ASSERT_EQ(KEST_DONGLELOG::create_directory(deep.c_str(), false, false), -1);
    ASSERT_EQ(KEST_DONGLELOG::create_directory(deep.c_str(), false, true), 0);
    for (const std::string& dir : {tmp.file("one"), deep}) {
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    EXPECT_EQ(KEST_DONGLELOG::create_directory(deep.c_str(), false, true), 0);
    EXPECT_EQ(KEST_DONGLELOG::create_directory(deep.c_str(), true, true), -1);
}

// Matches come back as full paths with the folder prefix; a missing folder gives a non-zero
// result.
TEST(DongleLogUtils, FindFilesListsMatchesWithFolder) {
    TempDir tmp;
    writeFile(tmp.file("app_1.donglelog"), "");
    writeFile(tmp.file("app.log"), "");
    writeFile(tmp.file("other_1.donglelog"), "");
    std::vector<std::string> found;
    ASSERT_EQ(KEST_DONGLELOG::find_files((tmp.path() + "/").c_str(), "app_*.donglelog", found, false), 0);
    EXPECT_EQ(found, (std::vector<std::string>{tmp.file("app_1.donglelog")}));
    EXPECT_NE(KEST_DONGLELOG::find_files(tmp.file("missing/").c_str(), "*", found, false), 0);
}

// Each row lists comma-separated names for one value. "low" appears in the rows for 7 and 15, and
// the earlier row gives 7. An unknown name returns -1 and leaves value untouched.
TEST(DongleLogUtils, TokenTableFirstRowWins) {
    const DongleLog_Token_Map table[] = {{7, "low,warning"}, {15, "info,low"}, {0, nullptr}};
    int value = -5;
    EXPECT_EQ(KEST_DONGLELOG::get_maped_token(value, "low", table), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(KEST_DONGLELOG::get_maped_token(value, "info", table), 0);
    EXPECT_EQ(value, 15);
    EXPECT_EQ(KEST_DONGLELOG::get_maped_token(value, "nope", table), -1);
    EXPECT_EQ(value, 15);
}

// Mode, existing content, whether the text is written wide, expected file afterwards.
struct OpenCase {
    int mode;
    const char* before;
    bool wide;
    const char* after;
};

// In mode 0 an unfinished last line is ended with "\n" before new text, while an empty file gets
// none. Modes 1 to 3 append directly.
TEST(DongleLogIoFile, OpenKeepsContentAndEndsUnfinishedLineInTextMode) {
    const OpenCase cases[] = {
        {0, "old", false, "old\nnew"},
        {0, "old\n", false, "old\nnew"},
        {0, "", false, "new"},
        {1, "old", false, "oldnew"},
        {2, "old", false, "oldnew"},
        {3, "old", false, "oldnew"},
        // The added line feed must not stop the wide text of a wide log.
        {0, "old", true, "old\nnew"},
        {0, "", true, "new"},
    };
    for (const OpenCase& c : cases) {
        TempDir tmp;
        const std::string fn = tmp.file("f.log");
        writeFile(fn, c.before);
        DongleLog_IO_FILE io;
        ASSERT_EQ(io.open(fn.c_str(), nullptr, c.mode, nullptr), 0);
        if (c.wide) {
            EXPECT_GE(io.write(L"new"), 0) << "mode " << c.mode << " before " << c.before;
        } else {
            io.write("new");
        }
        io.close();
        EXPECT_EQ(readFile(fn), c.after) << "mode " << c.mode << " wide " << c.wide;
    }
}

// Before open, size() is 0 and write returns 0. The new file gets mode 0600, and size() counts
// bytes written but not yet flushed.
TEST(DongleLogIoFile, NewFileIsPrivateAndSizeCountsBufferedOutput) {
    TempDir tmp;
    const std::string fn = tmp.file("f.log");
    DongleLog_IO_FILE io;
    EXPECT_EQ(io.size(), 0u);
    EXPECT_EQ(io.write("ignored"), 0);
    ASSERT_EQ(io.open(fn.c_str(), nullptr, 0, nullptr), 0);
    struct stat st;
    ASSERT_EQ(stat(fn.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    io.write("12345");
    EXPECT_EQ(io.size(), 5u);
    EXPECT_EQ(readFile(fn), "");  // still buffered
    io.flush();
    EXPECT_EQ(readFile(fn), "12345");
}

struct SizeCase {
    const char* before;
    int mode;
    bool wide;
    size_t expected;  // after writing "new"
};

// The size the rotation test reads: the bytes found at opening plus what was
// written since, in every way of writing.
TEST(DongleLogIoFile, SizeCountsExistingAndWrittenBytes) {
    // The size is the bytes found plus bytes written. "old" in mode 0 gives 3 + 1 added line feed
    // + 3 = 7; "old\n" in mode 1 gives 4 + 3 = 7; "old" in mode 1 gives 6. The wide row also
    // expects 4 + 3.
    const SizeCase cases[] = {
        {"", 0, false, 3},      {"old", 0, false, 7},  // the line feed that ends the old line counts
        {"old\n", 1, false, 7}, {"old", 1, false, 6}, {"old\n", 0, true, 7},
    };
    for (const SizeCase& c : cases) {
        TempDir tmp;
        const std::string fn = tmp.file("f.log");
        writeFile(fn, c.before);
        DongleLog_IO_FILE io;
        ASSERT_EQ(io.open(fn.c_str(), nullptr, c.mode, nullptr), 0);
        if (c.wide)
            io.write(L"new");
        else
            io.write("new");
        EXPECT_EQ(io.size(), c.expected) << c.before << " mode " << c.mode << " wide " << c.wide;
        if (c.wide) continue;  // a wide stream takes no bytes
        // The length-taking write returns the count written, 2, which size() then adds on.
        EXPECT_EQ(io.write("ab", 2), 2);
        EXPECT_EQ(io.size(), c.expected + 2) << c.before << " mode " << c.mode << " wide " << c.wide;
    }
}

// The process id is asked once, and again in a forked child.
TEST(DongleLogUtils, GetpidFollowsFork) {
    // The child checks the value against its own ::getpid() and sends 'y' or 'n' through the pipe.
    // _exit ends the child without running the test process's exit handlers.
    EXPECT_EQ(KEST_DONGLELOG::getpid(), static_cast<int>(::getpid()));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int seen = KEST_DONGLELOG::getpid();
        const char ok = seen == static_cast<int>(::getpid()) ? 'y' : 'n';
        ssize_t n = write(fds[1], &ok, 1);
        _exit(n == 1 ? 0 : 1);
    }
    close(fds[1]);
    char ok = 0;
    EXPECT_EQ(read(fds[0], &ok, 1), 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(KEST_DONGLELOG::getpid(), static_cast<int>(::getpid()));
}

// Wall-clock milliseconds, the same resolution as the time text of a line.
long long nowMillis() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec * 1000LL + tv.tv_usec / 1000;
}

// Milliseconds since the epoch of a line's time text "%y/%m/%d-%H:%M:%S mmm".
long long lineTimeMillis(const char* text) {
    // strptime stops after the seconds, and atoi reads the " mmm" that follows, skipping the
    // leading space. tm_isdst = -1 lets mktime decide daylight saving for local time.
    struct tm t = {};
    const char* rest = strptime(text, "%y/%m/%d-%H:%M:%S", &t);
    if (!rest) return -1;
    t.tm_isdst = -1;
    return mktime(&t) * 1000LL + atoi(rest);
}

// A line's time comes from one clock reading: taken right across a second
// boundary it lies between the readings before and after it, never a second off.
TEST(DongleLogUtils, TimeTakenAcrossASecondBoundaryIsConsistent) {
    // Each try waits until 5 ms before the next whole second, then samples until 5 ms after it.
    // Every cur_time text must fall between the readings taken just before and after, so a text
    // whose seconds and milliseconds came from different moments would fail.
    const int kBoundaries = 3;
    // A busy machine may not run the test at all in a boundary's few
    // milliseconds: that boundary does not count, the next one is tried.
    const int kTries = 30;
    const long long kSpanMs = 5;  // on each side of the boundary
    int sampled = 0;
    for (int i = 0; i < kTries && sampled < kBoundaries; ++i) {
        // The next whole second: at 12345678 ms the boundary is 12346000.
        const long long boundary = (nowMillis() / 1000 + 1) * 1000;
        while (nowMillis() < boundary - kSpanMs) usleep(500);
        int taken = 0;
        while (nowMillis() < boundary + kSpanMs) {
            const long long before = nowMillis();
            char text[128];
            KEST_DONGLELOG::cur_time(text, false, false);
            const long long after = nowMillis();
            const long long at = lineTimeMillis(text);
            ASSERT_LE(before, at) << text;
            ASSERT_LE(at, after) << text;
            ++taken;
        }
        // A boundary counts only when at least one sample fell inside its window.
        if (taken > 0) ++sampled;
    }
    EXPECT_EQ(sampled, kBoundaries);
}

// A missing parent folder makes open return the errno value ENOENT, and handle() stays null.
TEST(DongleLogIoFile, OpenFailureReportsErrno) {
    TempDir tmp;
    DongleLog_IO_FILE io;
    EXPECT_EQ(io.open(tmp.file("missing/f.log").c_str(), nullptr, 0, nullptr), ENOENT);
    EXPECT_EQ(io.handle(), nullptr);
}

// backup moves the current content to the given name and continues in an empty file of the
// original name. A backup name equal to the own name, ignoring case, empties the file in place,
// and size() then counts only "third", 5 bytes.
TEST(DongleLogIoFile, BackupRenamesOrEmpties) {
    TempDir tmp;
    const std::string fn = tmp.file("f.log");
    DongleLog_IO_FILE io;
    ASSERT_EQ(io.open(fn.c_str(), nullptr, 0, nullptr), 0);
    io.write("first");
    ASSERT_EQ(io.backup(tmp.file("f_1.donglelog").c_str()), 0);
    io.write("second");
    io.flush();
    EXPECT_EQ(readFile(tmp.file("f_1.donglelog")), "first");
    EXPECT_EQ(readFile(fn), "second");

    // To its own name (any case): emptied in place.
    ASSERT_EQ(io.backup(tmp.file("F.LOG").c_str()), 0);
    io.write("third");
    io.flush();
    EXPECT_EQ(readFile(fn), "third");
    EXPECT_EQ(io.size(), 5u);
}

}  // namespace
