// Before a settings file is saved: a lock its owner left empty is taken over
// (the save does not wait for Qt's 30-second stale time), what stopped saves
// left is removed and nothing else, and the folder and file become private
// whoever made them first.
#include "settingsfilesave.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <QString>
#include <string>

#include "appconfiguration.h"
#include "test_support.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Dates the file `seconds` back (forward when negative).
void makeOld(const std::string& path, int seconds) {
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::lutimes(path.c_str(), times);
}

struct LockCase {
    const char* name;
    std::string content;  // "$PID" becomes this process's id
    int age;              // seconds; negative: a time to come, as after the clock was set back
    bool heldByOwner;     // a live program holds Qt's lock on the file
    bool link;
    bool removed;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class SettingsLockTakeover : public ::testing::TestWithParam<LockCase> {};

}  // namespace

TEST_P(SettingsLockTakeover, OnlyALockWithoutAnOwnerIsRemoved) {
    const LockCase& c = GetParam();
    TempDir dir;
    const std::string lock = dir.file("inputmethod.ini.lock");
    std::string content = c.content;
    const size_t at = content.find("$PID");
    if (at != std::string::npos) content.replace(at, 4, std::to_string(::getpid()));
    if (c.link) {
        testsupport::writeFile(dir.file("elsewhere"), content);
        ASSERT_EQ(0, ::symlink("elsewhere", lock.c_str()));
    } else {
        testsupport::writeFile(lock, content);
    }
    if (c.age != 0) makeOld(lock, c.age);
    int holder = -1;
    if (c.heldByOwner) {
        holder = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(0, ::flock(holder, LOCK_EX | LOCK_NB));
    }
    EXPECT_EQ(appcommon::takeOverAbandonedLock(qs(lock)), c.removed);
    struct stat st;
    EXPECT_EQ(::lstat(lock.c_str(), &st) != 0, c.removed);
    if (holder >= 0) ::close(holder);
}

const LockCase kLockCases[] = {
    {"EmptyLeftLongAgo", "", 60, false, false, true},
    {"EmptyJustNow", "", 0, false, false, true},
    {"EmptyDatedTomorrow", "", -86400, false, false, true},
    {"OwnerCutShort", "12", 60, false, false, true},
    {"EmptyButHeld", "", 60, true, false, false},
    {"NamesItsOwner", "$PID\nprogram\nhost\n", 60, false, false, false},
    {"ALink", "", 60, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Locks, SettingsLockTakeover, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLeftovers, OnlyTemporariesOfStoppedSavesGo) {
    TempDir dir;
    const std::string dead = std::to_string(deadPid());
    const std::string self = std::to_string(::getpid());
    struct Entry {
        std::string name;
        bool removed;
    };
    const Entry entries[] = {
        {"inputmethod.ini.CaroOX", true},                       // Qt's copy of a stopped save
        {"inputmethod.ini.backup", false},                      // the user's own
        {"inputmethod.ini.bak", false},                         // the user's own
        {"inputmethod.ini.AbCdE1", false},                      // not Qt's naming
        {"inputmethod.ini.unreadable-20261214-020000", false},  // a kept original
        {"usercustom.bin.absent.tmp." + dead + ".0.17", true},  // writer gone
        {"userdict.bin.tmp." + dead + ".3.5", true},
        {"userdict.bin.tmp." + self + ".3.5", false},  // a save under way here
        {"usercustom.bin", false},
        {"inputmethod.ini.kept-" + dead, true},  // the check's second name, saver gone
        {"inputmethod.ini.kept-" + self, false},
        {"inputmethod.ini.kept-x1", false},
    };
    for (const Entry& e : entries) testsupport::writeFile(dir.file(e.name), "x");
    const QString ini = qs(dir.file("inputmethod.ini"));
    EXPECT_EQ(appcommon::removeStoppedSaveLeftovers(ini), 4);
    for (const Entry& e : entries) EXPECT_EQ(!e.removed, testsupport::fileExists(dir.file(e.name))) << e.name;

    // While another program saves (it holds the lock) its temporary stays.
    testsupport::writeFile(dir.file("inputmethod.ini.QwErTy"), "x");
    const pid_t saver = ::fork();
    if (saver == 0) {
        QLockFile lock(ini + ".lock");
        lock.lock();
        ::pause();
        ::_exit(0);
    }
    while (!testsupport::fileExists(dir.file("inputmethod.ini.lock"))) ::usleep(1000);
    ::usleep(50000);
    appcommon::removeStoppedSaveLeftovers(ini);
    EXPECT_TRUE(testsupport::fileExists(dir.file("inputmethod.ini.QwErTy")));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
}

// The folder 0700 and the file 0600 whoever made them, also when an earlier
// version left them open to all; the content stays.
TEST(SettingsModes, FolderAndFileBecomePrivate) {
    struct Case {
        const char* name;
        int folderMode;  // -1: missing
        int fileMode;    // -1: missing
    } cases[] = {
        {"Fresh", -1, -1}, {"OpenFolder", 0755, -1}, {"OpenBoth", 0755, 0644}, {"Private", 0700, 0600}};
    for (const Case& c : cases) {
        TempDir home;
        const std::string folder = home.file(".config/tavrin");
        const std::string file = folder + "/inputmethod.ini";
        if (c.folderMode >= 0) {
            ASSERT_EQ(0, ::mkdir(home.file(".config").c_str(), 0755));
            ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
            ::chmod(folder.c_str(), c.folderMode);
        }
        if (c.fileMode >= 0) {
            testsupport::writeFile(file, "[common]\ninput_mode=2\n");
            ::chmod(file.c_str(), c.fileMode);
        }
        appcommon::prepareSettingsSave(qs(file));
        EXPECT_EQ(modeOf(folder), 0700u) << c.name;
        EXPECT_EQ(modeOf(file), 0600u) << c.name;
        if (c.fileMode >= 0) EXPECT_EQ(testsupport::readFile(file), "[common]\ninput_mode=2\n") << c.name;
    }
}

// The programs' settings store: a first start makes them private, and a lock
// left empty does not hold up its writes.
TEST(SettingsStore, FirstStartIsPrivateAndAnEmptyLockDoesNotHoldItUp) {
    TempDir home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", nullptr);
    const std::string folder = home.file(".config/tavrin");
    ASSERT_EQ(0, ::mkdir(home.file(".config").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
    testsupport::writeFile(folder + "/inputmethod.ini.lock", "");
    AppConfiguration config;
    EXPECT_FALSE(testsupport::fileExists(folder + "/inputmethod.ini.lock"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + "/inputmethod.ini"), 0600u);
    // Left again by a program stopped while it took the lock.
    testsupport::writeFile(folder + "/inputmethod.ini.lock", "");
    ::chmod((folder + "/inputmethod.ini").c_str(), 0644);
    EXPECT_EQ(config.writeConfigurationByNode("common/input_mode", "2"), 0);
    EXPECT_NE(testsupport::readFile(folder + "/inputmethod.ini").find("input_mode=2"), std::string::npos);
    EXPECT_EQ(modeOf(folder + "/inputmethod.ini"), 0600u);
}
