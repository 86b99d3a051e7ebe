// The logging engine: line format, flushing, rotation, pruning, overwrite,
// banners, the configuration re-check and the bounded formatter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "log_test_helpers.h"

using logtest::FakeClock;
using logtest::fileConfig;
using logtest::listFiles;
using logtest::logLines;
using logtest::readLines;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

struct LevelCase {
    void (sr_donglelog_Impl::*entry)(const char*, ...);
    const char* tag;
};

// Each level runs in its own folder with a fresh engine, so the file holds exactly the one line
// written. flush is needed because info, debug and trace lines are buffered.
TEST(DongleLogEngine, LineFormatForEachLevel) {
    const LevelCase cases[] = {
        {&sr_donglelog_Impl::donglelog_error, "ERR"}, {&sr_donglelog_Impl::donglelog_warn, "WAN"},
        {&sr_donglelog_Impl::donglelog_info, "INF"},  {&sr_donglelog_Impl::donglelog_debug, "DBG"},
        {&sr_donglelog_Impl::donglelog_trace, "TRC"},
    };
    for (const LevelCase& c : cases) {
        TempDir tmp;
        sr_donglelog_Cfg cfg = fileConfig(tmp.file("f.log"));
        sr_donglelog_Impl engine;
        ASSERT_EQ(engine.open(&cfg), 0);
        (engine.*c.entry)("Test::run | value:%d", 42);
        engine.flush();
        const std::string text = readFile(tmp.file("f.log"));
        // The file must end in a newline even though the message had none.
        ASSERT_EQ(text.back(), '\n');
        const std::vector<std::string> lines = logLines(tmp.file("f.log"));
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_TRUE(std::regex_match(lines[0], logtest::lineRegex(c.tag))) << lines[0];
        // The message text follows the head's closing "] ".
        EXPECT_NE(lines[0].find("] Test::run | value:42"), std::string::npos);
    }
}

// A message that already ends in \n or \r gets no extra newline, so the next head's "[" follows
// directly; a newline inside a message is kept as written and one \n is still added at the end.
TEST(DongleLogEngine, LineEndingsAndStyles) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("f.log"));
    cfg.has_head(false);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("ends in lf\n");
    engine.donglelog_info("ends in cr\r");
    engine.donglelog_info("two\nparts");
    engine.flush();
    const std::string text = readFile(tmp.file("f.log"));
    EXPECT_NE(text.find("ends in lf\n["), std::string::npos);
    EXPECT_NE(text.find("ends in cr\r["), std::string::npos);
    EXPECT_NE(text.find("] two\nparts\n"), std::string::npos);

    TempDir bare;
    sr_donglelog_Cfg plain = fileConfig(bare.file("p.log"));
    // Style 0 gives no head and no added newline, so "a" then "b" become exactly "ab".
    plain.style(0);
    plain.has_head(false);
    sr_donglelog_Impl raw;
    ASSERT_EQ(raw.open(&plain), 0);
    raw.donglelog_info("a");
    raw.donglelog_info("b");
    raw.flush();
    EXPECT_EQ(readFile(bare.file("p.log")), "ab");
}

TEST(DongleLogEngine, HeadBannerText) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("f.log"));
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    const std::vector<std::string> lines = readLines(tmp.file("f.log"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], std::string(61, '='));
    EXPECT_EQ(lines[1], "\tTavrin donglelog file");
    EXPECT_EQ(lines[2], "\tSubject :    test log");
    EXPECT_EQ(lines[3].rfind("\tCreated-Time :    ", 0), 0u);
    EXPECT_EQ(lines[4], "\tApplication:   ");
    EXPECT_EQ(lines[7], std::string(61, '='));
    for (const std::string& line : lines) EXPECT_TRUE(logtest::isBannerLine(line)) << line;

    // A style of exactly "none" suppresses the banners.
    TempDir quiet;
    // lgs_none (256) turns off the banner even though has_head is still on, and the line is
    // written bare, so the file is exactly "x".
    sr_donglelog_Cfg none = fileConfig(quiet.file("q.log"));
    none.style(lgs_none);
    sr_donglelog_Impl silent;
    ASSERT_EQ(silent.open(&none), 0);
    silent.donglelog_info("x");
    silent.flush();
    EXPECT_EQ(readFile(quiet.file("q.log")), "x");
}

// Info is held in the buffer, so the file is empty. The warning flushes the buffered info line
// with it, giving 2 lines; the error likewise flushes the debug line, giving 4.
TEST(DongleLogEngine, ErrorsAndWarningsFlushAtOnce) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("f.log"));
    cfg.has_head(false);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("buffered");
    EXPECT_EQ(readFile(tmp.file("f.log")), "");
    engine.donglelog_warn("warned");
    EXPECT_EQ(logLines(tmp.file("f.log")).size(), 2u);
    engine.donglelog_debug("buffered again");
    engine.donglelog_error("failed");
    EXPECT_EQ(logLines(tmp.file("f.log")).size(), 4u);
}

// With flush_always an info line reaches the file without a flush call.
TEST(DongleLogEngine, FlushAlwaysWritesEachLine) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("f.log"));
    cfg.flush_always(true);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("now");
    EXPECT_EQ(logLines(tmp.file("f.log")).size(), 1u);
}

// lgl_normal lets info through but not debug, and donglelog_enable reports the same answer per
// level. With output lgo_none even errors are disabled and the file is never created.
TEST(DongleLogEngine, LevelMaskAndOutputOff) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("f.log"));
    cfg.level(lgl_normal);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    EXPECT_TRUE(engine.donglelog_enable(lgl_info));
    EXPECT_FALSE(engine.donglelog_enable(lgl_debug));
    engine.donglelog_debug("dropped");
    engine.donglelog_info("kept");
    engine.flush();
    const std::vector<std::string> lines = logLines(tmp.file("f.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept"), std::string::npos);

    sr_donglelog_Cfg off = fileConfig(tmp.file("off.log"));
    off.output(lgo_none);
    sr_donglelog_Impl quiet;
    ASSERT_EQ(quiet.open(&off), 0);
    EXPECT_FALSE(quiet.donglelog_enable(lgl_error));
    quiet.donglelog_error("nothing");
    EXPECT_FALSE(fileExists(tmp.file("off.log")));
}

// Sizes of two lines written one after the other, and whether the second must start a new file.
struct BoundaryCase {
    size_t first;
    size_t second;
    bool rotates;
};

// Style 0 and no banners: a line is exactly its text, so sizes are exact.
TEST(DongleLogEngine, RotationBoundary) {
    // With max_size 100, 60+40 is exactly 100 and stays, while 60+41 is 101 and rotates. 100+1
    // rotates and 99+1 stays, so rotation happens only when the next line would push the file past
    // the limit.
    const BoundaryCase cases[] = {{60, 40, false}, {60, 41, true}, {100, 1, true}, {99, 1, false}};
    for (const BoundaryCase& c : cases) {
        TempDir tmp;
        sr_donglelog_Cfg cfg = fileConfig(tmp.file("b.log"));
        cfg.style(0);
        cfg.has_head(false);
        cfg.max_size(100);
        sr_donglelog_Impl engine;
        ASSERT_EQ(engine.open(&cfg), 0);
        engine.donglelog_info("%s", std::string(c.first, 'a').c_str());
        engine.donglelog_info("%s", std::string(c.second, 'b').c_str());
        engine.flush();
        const std::vector<std::string> backups = listFiles(tmp.path(), ".donglelog");
        EXPECT_EQ(backups.size(), c.rotates ? 1u : 0u) << c.first << "+" << c.second;
        // After a rotation the live file holds only the second line and the backup holds only the
        // first.
        EXPECT_EQ(readFile(tmp.file("b.log")).size(), c.rotates ? c.second : c.first + c.second);
        if (c.rotates) {
            EXPECT_EQ(readFile(tmp.file(backups[0])), std::string(c.first, 'a'));
        }
    }
}

// The banner plus a 600-byte line exceeds 700. The old file is closed with a "Continue-Time" line,
// and the new file opens with a full banner carrying "Continued-Time".
TEST(DongleLogEngine, RotationFramesFilesWithBanners) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("r.log"));
    cfg.max_size(700);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("%s", std::string(600, 'x').c_str());  // after the head: past the limit
    engine.flush();
    const std::vector<std::string> backups = listFiles(tmp.path(), ".donglelog");
    ASSERT_EQ(backups.size(), 1u);
    const std::string old = readFile(tmp.file(backups[0]));
    EXPECT_NE(old.find("\ttest log Continue-Time: "), std::string::npos);
    const std::string fresh = readFile(tmp.file("r.log"));
    EXPECT_EQ(fresh.find(std::string(61, '=') + "\n\tTavrin donglelog file"), 0u);
    EXPECT_NE(fresh.find("\tContinued-Time :    "), std::string::npos);
    EXPECT_NE(fresh.find(std::string(600, 'x')), std::string::npos);
}

// Backups made within one time stamp get distinct names that keep their order.
TEST(DongleLogEngine, RotationsInOneSecondKeepEveryBackup) {
    // The frozen clock puts every rotation in the same second. With max_size 10, each 10-byte text
    // fills the file, so the second, third and fourth each rotate the one before: 3 backups, and
    // the fourth stays live. listFiles order must match write order.
    FakeClock clock;
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("s.log"));
    cfg.style(0);
    cfg.has_head(false);
    cfg.max_size(10);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    for (const char* text : {"first-----", "second----", "third-----", "fourth----"})
        engine.donglelog_info("%s", text);
    engine.flush();
    const std::vector<std::string> backups = listFiles(tmp.path(), ".donglelog");
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_EQ(readFile(tmp.file(backups[0])), "first-----");
    EXPECT_EQ(readFile(tmp.file(backups[1])), "second----");
    EXPECT_EQ(readFile(tmp.file(backups[2])), "third-----");
    for (const std::string& name : backups)
        EXPECT_TRUE(KEST_DONGLELOG::match_string("s_*.donglelog", name.c_str())) << name;
}

// Backup names carry the time to the second only; rotations within that second
// take the rotation's own numbered suffix.
TEST(DongleLogEngine, BackupNamesAreStemAndSecondWithNumberedRepeats) {
    // Three 10-byte texts give two backups in one second. The first takes the bare stem and time;
    // the second adds "_0001".
    FakeClock clock;
    clock.set(1700000000);
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("t.log"));
    cfg.style(0);
    cfg.has_head(false);
    cfg.max_size(10);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    for (const char* text : {"first-----", "second----", "third-----"}) engine.donglelog_info("%s", text);
    engine.flush();
    const time_t at = 1700000000;
    struct tm local;
    localtime_r(&at, &local);
    char stamp[64];
    // The expected name is formatted in local time as the engine does, so the check holds in any
    // time zone.
    strftime(stamp, sizeof(stamp), "t_%Y-%m-%d_%H-%M-%S", &local);
    const std::vector<std::string> expected = {std::string(stamp) + ".donglelog",
                                               std::string(stamp) + "_0001.donglelog"};
    EXPECT_EQ(listFiles(tmp.path(), ".donglelog"), expected);
}

// The only dot in the path is in the folder name. The backup stem must come from "plainlog"
// itself, and the backup must land beside the log, not one folder up.
TEST(DongleLogEngine, BackupOfNameWithoutExtensionStaysInFolder) {
    TempDir tmp;
    ASSERT_EQ(mkdir(tmp.file("dotted.dir").c_str(), 0700), 0);
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("dotted.dir/plainlog"));
    cfg.style(0);
    cfg.has_head(false);
    // "12345" fills the 5-byte limit, so "6" forces one rotation.
    cfg.max_size(5);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("12345");
    engine.donglelog_info("6");
    engine.flush();
    const std::vector<std::string> inside = listFiles(tmp.file("dotted.dir"), ".donglelog");
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].rfind("plainlog_", 0), 0u);
    EXPECT_TRUE(listFiles(tmp.path(), ".donglelog").empty());
}

// Writes count fake backups for stem, one per January day from 01 up, each holding "old"; the
// names sort by day.
void makeBackups(const TempDir& tmp, const char* stem, int count) {
    for (int i = 1; i <= count; ++i) {
        char name[96];
        snprintf(name, sizeof(name), "%s_2020-01-%02d_00-00-00 000.donglelog", stem, i);
        writeFile(tmp.file(name), "old");
    }
}

// Ten backups of p already meet max_count 10, and three of "other" must be ignored. Each rotation
// adds one backup and deletes one, so 13 files stay. The first deletion takes day 02 and the
// second day 03, while day 01 is kept both times.
TEST(DongleLogEngine, PruningKeepsOldestAndDeletesOnePerRotation) {
    TempDir tmp;
    makeBackups(tmp, "p", 10);
    makeBackups(tmp, "other", 3);
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("p.log"));
    cfg.style(0);
    cfg.has_head(false);
    cfg.max_size(4);
    cfg.max_count(10);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("aaaa");
    // No flush is called; the backup list already shows the rotation after this call returns.
    engine.donglelog_info("b");  // first rotation
    std::vector<std::string> left = listFiles(tmp.path(), ".donglelog");
    auto has = [&left](const std::string& name) {
        return std::find(left.begin(), left.end(), name) != left.end();
    };
    EXPECT_EQ(left.size(), 13u);  // 10 of p (9 old, 1 new) and 3 of another log
    EXPECT_TRUE(has("p_2020-01-01_00-00-00 000.donglelog"));
    EXPECT_FALSE(has("p_2020-01-02_00-00-00 000.donglelog"));
    EXPECT_TRUE(has("p_2020-01-03_00-00-00 000.donglelog"));

    engine.donglelog_info("cccc");  // second rotation
    left = listFiles(tmp.path(), ".donglelog");
    EXPECT_EQ(left.size(), 13u);
    EXPECT_TRUE(has("p_2020-01-01_00-00-00 000.donglelog"));
    EXPECT_FALSE(has("p_2020-01-03_00-00-00 000.donglelog"));
    EXPECT_TRUE(has("other_2020-01-01_00-00-00 000.donglelog"));
}

// With max_count 1 the only old backup is deleted, so the single backup left is the new one.
TEST(DongleLogEngine, PruningWithCountOneDeletesTheOnlyBackup) {
    TempDir tmp;
    makeBackups(tmp, "one", 1);
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("one.log"));
    cfg.style(0);
    cfg.has_head(false);
    cfg.max_size(4);
    cfg.max_count(1);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("aaaa");
    engine.donglelog_info("b");
    const std::vector<std::string> left = listFiles(tmp.path(), ".donglelog");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0], "one_2020-01-01_00-00-00 000.donglelog");
}

// Overwrite empties the log in place instead of making a backup. The 300 'a' line fits under 800
// with the banner; the 300 'b' line passes the limit, so the file restarts with a banner,
// "Continued-Time" and the b's only.
TEST(DongleLogEngine, OverwriteModeEmptiesInPlace) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("o.log"));
    cfg.overwrite(true);
    cfg.max_size(800);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("%s", std::string(300, 'a').c_str());
    engine.donglelog_info("%s", std::string(300, 'b').c_str());  // passes the limit
    engine.flush();
    EXPECT_TRUE(listFiles(tmp.path(), ".donglelog").empty());
    const std::string text = readFile(tmp.file("o.log"));
    EXPECT_EQ(text.find(std::string(61, '=') + "\n\tTavrin donglelog file"), 0u);
    EXPECT_NE(text.find("\tContinued-Time :    "), std::string::npos);
    // Nine: the process and thread ids in a line's head, at most eight hex
    // digits each, may hold "aaaa".
    EXPECT_EQ(text.find(std::string(9, 'a')), std::string::npos);
    EXPECT_NE(text.find(std::string(300, 'b')), std::string::npos);
}

void setMtime(const std::string& path, time_t t) {
    struct timeval times[2] = {{t, 0}, {t, 0}};
    utimes(path.c_str(), times);
}

// The ini is read before opening, at level info and size 30000. After the file changes, the engine
// re-reads it on a logging call only once more than 10 seconds have passed since the last check.
TEST(DongleLogEngine, ConfigurationChangeTakesEffectAfterInterval) {
    FakeClock clock;
    TempDir tmp;
    const std::string ini = tmp.file("c.ini");
    writeFile(ini, "[logger]\nlevel=info\nmaxsize=30000\n");
    setMtime(ini, 1000);
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("c.log"));
    cfg.read_config("logger", ini.c_str());
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    // The first logging call checks the file; it is unchanged, so debug stays off.
    engine.donglelog_info("first line checks");
    EXPECT_FALSE(engine.donglelog_enable(lgl_debug));

    writeFile(ini, "[logger]\nlevel=debug\nmaxsize=50000\n");
    setMtime(ini, 2000);
    clock.advance(10);  // exactly the interval: no check yet
    engine.donglelog_info("no check");
    EXPECT_FALSE(engine.donglelog_enable(lgl_debug));
    clock.advance(1);
    engine.donglelog_info("checks");
    EXPECT_TRUE(engine.donglelog_enable(lgl_debug));
    // console_level follows the new level to 63, as in the configuration tests.
    EXPECT_EQ(engine.config().console_level(), 63);
    EXPECT_EQ(engine.config().max_size(), 30000u);  // read at opening only
}

// Both a 30000-byte ASCII message and a 27000-byte run of three-byte UTF-8 characters must be cut
// to the line limit.
TEST(DongleLogEngine, OverlongMessageIsCutToTheLineLimit) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("l.log"));
    cfg.has_head(false);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    engine.donglelog_info("%s", std::string(30000, 'x').c_str());
    // Three-byte characters must not be cut in the middle.
    std::string wide;
    for (int i = 0; i < 9000; ++i) wide += "\xe4\xb8\xad";
    engine.donglelog_info("%s", wide.c_str());
    engine.flush();
    const std::vector<std::string> lines = readLines(tmp.file("l.log"));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        // Each line plus its newline must stay below DONGLELOG_MAXMSGLEN.
        EXPECT_LE(line.size() + 1, static_cast<size_t>(DONGLELOG_MAXMSGLEN - 1));
        // Only the first 60 bytes, which hold the head, are checked against the INF line format.
        EXPECT_TRUE(std::regex_match(line.substr(0, 60) + "...", logtest::lineRegex("INF")));
    }
    // Counts the bytes after "] "; a multiple of 3 that ends in a whole character shows the cut
    // fell between characters.
    const size_t text = lines[1].size() - (lines[1].find("] ") + 2);
    EXPECT_EQ(text % 3, 0u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "\xe4\xb8\xad");
}

// The console copy prints the line as data: "%" in a message stays as it is.
TEST(DongleLogEngine, ConsoleCopyTreatsTextAsData) {
    // Stdout is flushed and redirected to a file around the call, then restored, so the console
    // copy can be read back. The message contains printf directives passed as data through "%s"
    // and must come out unchanged.
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("con.log"));
    cfg.output(lgo_console);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    fflush(stdout);
    const int saved = dup(1);
    const int fd = open(tmp.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, 1);
    engine.donglelog_info("%s", "typed 100%s %n %d");
    fflush(stdout);
    dup2(saved, 1);
    close(fd);
    close(saved);
    const std::string out = readFile(tmp.file("stdout.txt"));
    EXPECT_NE(out.find("[INF]"), std::string::npos);
    EXPECT_NE(out.find("] typed 100%s %n %d\n"), std::string::npos) << out;
    // With console output only, no log file is created.
    EXPECT_FALSE(fileExists(tmp.file("con.log")));
}

// Missing parent folders are created with mode 0700 and the log itself with 0600.
TEST(DongleLogEngine, CreatesPrivateFolderAndFile) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("a/b/p.log"));
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    struct stat st;
    ASSERT_EQ(stat(tmp.file("a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(tmp.file("a/b/p.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// An existing 0644 log is narrowed to 0600 and kept, with new lines appended after its old
// content.
TEST(DongleLogEngine, ExistingLogReadableByAllBecomesPrivate) {
    TempDir tmp;
    const std::string path = tmp.file("old.log");
    writeFile(path, "an earlier run\n");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    sr_donglelog_Cfg cfg = fileConfig(path);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(path).rfind("an earlier run\n", 0), 0u) << "appended to, not replaced";
}

// A link at the log's name, to a file or to a name not yet taken: the log is
// not opened through it, and what it points at is neither written, created nor
// tightened.
TEST(DongleLogEngine, LinkAtTheLogsNameIsNotFollowed) {
    // Runs once with a symlink to an existing 0644 file and once with a symlink to a missing name.
    // open must refuse with ELOOP, and a later error line must not fail.
    for (const bool targetExists : {true, false}) {
        TempDir tmp;
        const std::string target = tmp.file("chosen");
        if (targetExists) {
            writeFile(target, "someone else's\n");
            ASSERT_EQ(chmod(target.c_str(), 0644), 0);
        }
        const std::string path = tmp.file("planted.log");
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        sr_donglelog_Cfg cfg = fileConfig(path);
        sr_donglelog_Impl engine;
        EXPECT_EQ(engine.open(&cfg), ELOOP) << targetExists;
        engine.donglelog_error("dropped for the file");
        engine.flush();
        struct stat st;
        if (!targetExists) {
            EXPECT_NE(lstat(target.c_str(), &st), 0) << "the link's target was created";
            continue;
        }
        EXPECT_EQ(readFile(target), "someone else's\n");
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
}

// A regular file stands where a folder is needed, so open returns ENOTDIR. Levels still report
// enabled, and logging afterwards must not fail.
TEST(DongleLogEngine, FailedOpenKeepsEngineWithoutFile) {
    TempDir tmp;
    writeFile(tmp.file("plain"), "");
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("plain/x.log"));
    sr_donglelog_Impl engine;
    EXPECT_EQ(engine.open(&cfg), ENOTDIR);
    EXPECT_TRUE(engine.donglelog_enable(lgl_error));
    engine.donglelog_error("dropped for the file");  // must not fail
}

// level_str maps each single level bit to its three-letter tag; a value that is no known level,
// such as 1024, gives "UNK".
TEST(DongleLogEngine, LevelTags) {
    sr_donglelog_Impl engine;
    const std::pair<int, const char*> cases[] = {
        {lgl_crit, "CRT"},  {lgl_error, "ERR"}, {lgl_warning, "WAN"}, {lgl_info, "INF"}, {lgl_verbose, "VBS"},
        {lgl_debug, "DBG"}, {lgl_perf, "PRF"},  {lgl_trace, "TRC"},   {lgl_spec, "SPK"}, {1024, "UNK"}};
    for (const auto& c : cases) EXPECT_STREQ(engine.level_str(c.first), c.second) << c.first;
}

}  // namespace
