// "nimbo.ini": where it lives, when it is reloaded, how it is written, what it refuses,
// and the settings that may be kept in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <ostream>
#include <regex>
#include <string>

#include "full_disk.h"
#include "nimbo_config.h"
#include "nimbo_ini_cfg.h"
#include "nimbo_settings.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

// Each test gets a fresh temporary folder as HOME, with ".config/tavrin" already made, so the
// state file path points inside that folder and the file starts out absent.
class NimboStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdir does not create parents, so ".config" has to exist before ".config/tavrin". The
        // ASSERT ends the test at once if either call fails, for example when the folder is
        // already there.
        ASSERT_EQ(mkdir((tmp_.path() + "/.config").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((tmp_.path() + "/.config/tavrin").c_str(), 0700), 0);
    }
    // This is the same layout getNimboCfgPath builds from HOME, as the FollowsHome test checks
    // with a fixed HOME.
    std::string path() const { return tmp_.path() + "/.config/tavrin/nimbo.ini"; }
    std::string content() const { return testsupport::readFile(path()); }
    // Another process's save: new content, modification time moved to `mtime`.
    void writeAsOther(const std::string& text, time_t mtime) {
        testsupport::writeFile(path(), text);
        // The modification time is set explicitly after the write, in whole seconds such as
        // 1000000 and 1000010. That way a reload decision depends only on the values the test
        // picks, not on the wall clock.
        setMtime(mtime);
    }
    void setMtime(time_t mtime) {
        // utimbuf holds the access time first and the modification time second; both get the same
        // value.
        utimbuf times{mtime, mtime};
        ASSERT_EQ(utime(path().c_str(), &times), 0);
    }
    // The time is read through the library's own helper rather than a separate stat call.
    time_t mtime() const { return NimboConfig::get_file_mtime(path().c_str()); }
    mode_t mode() const {
        // If stat fails, st stays zero-initialised and mode() returns 0 instead of stale bits.
        struct stat st {};
        stat(path().c_str(), &st);
        // Only the permission bits are kept: a regular file with st_mode 0100600 gives 0600.
        return st.st_mode & 0777;
    }

    testsupport::TempDir tmp_;
    // home_ is declared after tmp_, so tmp_ exists when HOME is set. Destruction runs in reverse,
    // so HOME is restored before the folder goes away.
    testsupport::ScopedEnv home_{"HOME", tmp_.path().c_str()};
};

// Without HOME (or with an empty one) the state file is the password database
// home's, never one relative to the working folder.
TEST(NimboStatePath, FollowsHome) {
    {
        // ScopedEnv puts the previous HOME back when the block ends.
        testsupport::ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(getNimboCfgPath(), "/home/u/.config/tavrin/nimbo.ini");
    }
    const std::string pw = testsupport::passwordHome();
    ASSERT_FALSE(pw.empty());
    // The cast gives the braced list a single element type, const char*. nullptr then unsets HOME
    // and "" sets it empty, and both must fall back to the password database home.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        testsupport::ScopedEnv home("HOME", value);
        EXPECT_EQ(getNimboCfgPath(), pw + "/.config/tavrin/nimbo.ini");
    }
}

// The state is loaded once per process: this case needs a process that never loaded it.
TEST_F(NimboStateFile, NothingIsWrittenBeforeTheFirstLoad) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    // Before any initConfig, getters give empty text and setters give -1 without creating the
    // file.
    EXPECT_EQ(NimboConfig::getUid(), "");
    EXPECT_EQ(NimboConfig::setUid("U"), -1);
    EXPECT_EQ(NimboConfig::setValue("date", "2024-01-01"), -1);
    EXPECT_FALSE(testsupport::fileExists(path()));
}

TEST_F(NimboStateFile, FirstSetterCreatesAPrivateFile) {
    EXPECT_EQ(NimboConfig::initConfig(), 6);
    EXPECT_EQ(NimboConfig::setUid("U"), 0);
    // The first save writes only the section header and the one key, each line ending in a
    // newline, and creates the file as 0600.
    EXPECT_EQ(content(), "[common]\nuid=U\n");
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(NimboConfig::getSid(), "U");
}

TEST_F(NimboStateFile, LooseModeIsTightenedOnSave) {
    // The file starts with sid=S and group/world-readable 0644. After one successful setter its
    // mode must be 0600, and getSid reports U, not the stored S.
    testsupport::writeFile(path(), "[common]\nsid=S\n");
    chmod(path().c_str(), 0644);
    NimboConfig::initConfig();
    EXPECT_EQ(NimboConfig::setUid("U"), 0);
    EXPECT_EQ(mode(), 0600u);
    // The session id is always the stored uid.
    EXPECT_EQ(NimboConfig::getSid(), "U");
}

TEST_F(NimboStateFile, NewerFileIsReloadedByGetters) {
    writeAsOther("[common]\nuid=U\nnickname=N\n", 1000000);
    NimboConfig::initConfig();
    EXPECT_EQ(NimboConfig::getUid(), "U");
    // The modification time moves from 1000000 to 1000010, so the next getter sees a newer file
    // and picks up every key, including activeStat, which was absent before.
    writeAsOther("[common]\nuid=V\nnickname=M\nactiveStat=4\n", 1000010);
    EXPECT_EQ(NimboConfig::getUid(), "V");
    EXPECT_EQ(NimboConfig::getNickname(), "M");
    EXPECT_EQ(NimboConfig::getActiveStat(), 4);
}

TEST_F(NimboStateFile, SaveInTheSameSecondIsNotNoticed) {
    writeAsOther("[common]\nuid=U\n", 1000000);
    NimboConfig::initConfig();
    // The modification time is still 1000000, so the change goes unseen: only a later whole second
    // triggers a reload, and getUid keeps giving U.
    writeAsOther("[common]\nuid=V\n", 1000000);
    EXPECT_EQ(NimboConfig::getUid(), "U");
}

TEST_F(NimboStateFile, DeletedKeysKeepTextsButZeroNumbers) {
    writeAsOther("[common]\nuid=U\nactiveTime=5\nactiveStat=6\n", 1000000);
    NimboConfig::initConfig();
    EXPECT_EQ(NimboConfig::getActiveTime(), 5);
    // After this rewrite the text key uid keeps its last value U, while the numeric keys drop to
    // 0.
    writeAsOther("[common]\n", 1000010);
    EXPECT_EQ(NimboConfig::getUid(), "U");
    EXPECT_EQ(NimboConfig::getActiveTime(), 0);
    EXPECT_EQ(NimboConfig::getActiveStat(), 0);
}

TEST_F(NimboStateFile, GetValueDoesNotReloadButSetValueDoes) {
    writeAsOther("[common]\ndate=2024-01-01\n", 1000000);
    NimboConfig::initConfig();
    writeAsOther("[common]\ndate=2024-01-02\ndate_cnt=7\n", 1000010);
    // getValue answers from the copy loaded at initConfig, so it still gives 2024-01-01.
    // getCtrlValue reads the newer file and gives 2024-01-02.
    EXPECT_EQ(NimboConfig::getValue("date", ""), "2024-01-01");
    EXPECT_EQ(NimboConfig::getCtrlValue("date", ""), "2024-01-02");
    writeAsOther("[common]\ndate=2024-01-03\ndate_cnt=8\n", 1000020);
    // setValue first takes in the file saved at 1000020. Afterwards getValue gives 2024-01-03, and
    // the other writer's date_cnt=8 survives the save.
    EXPECT_EQ(NimboConfig::setValue("x", "1"), 0);
    EXPECT_EQ(NimboConfig::getValue("date", ""), "2024-01-03");
    EXPECT_NE(content().find("date_cnt=8"), std::string::npos) << content();
    // A missing key returns the caller's default unchanged.
    EXPECT_EQ(NimboConfig::getValue("missing", "dflt"), "dflt");
}

TEST_F(NimboStateFile, SettersKeepKeysSavedByOthers) {
    writeAsOther("[common]\nuid=U\n", 1000000);
    NimboConfig::initConfig();
    // Another writer adds date_cnt=9. The next setter must merge into that file rather than
    // overwrite it with the older in-memory copy.
    writeAsOther("[common]\nuid=U\ndate_cnt=9\n", 1000010);
    EXPECT_EQ(NimboConfig::setNickname("N"), 0);
    EXPECT_NE(content().find("date_cnt=9"), std::string::npos) << content();
    EXPECT_NE(content().find("nickname=N"), std::string::npos) << content();
}

TEST_F(NimboStateFile, RemoveValueAndLargeActiveTime) {
    NimboConfig::initConfig();
    EXPECT_EQ(NimboConfig::setValue("date", "2024-05-05"), 0);
    EXPECT_EQ(NimboConfig::removeValue("date"), 0);
    // After removeValue, neither the key nor its value remains anywhere in the text.
    EXPECT_EQ(content().find("date"), std::string::npos);
    // Past 2038 the time no longer fits 32 bits; it must survive a round trip.
    EXPECT_EQ(NimboConfig::setActiveTime(4102444800L), 0);
    // Calling initConfig again before the getter checks the value after another load, not just the
    // one set in memory.
    NimboConfig::initConfig();
    EXPECT_EQ(NimboConfig::getActiveTime(), 4102444800L);
}

// On a full disk no save of the file goes through: the file keeps its bytes,
// the setter says so, and the getters go on giving what the file holds, also
// once there is room again and another key is saved.
struct FullDiskCase {
    const char* name;
    std::function<int()> set;
    std::function<std::string()> get;
    std::string kept;
};

// Test names and failure messages show the case name instead of a dump of the struct's bytes.
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class NimboStateFileFullDisk : public NimboStateFile, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(NimboStateFileFullDisk, TheFileAndTheGettersKeepWhatWasThere) {
    const FullDiskCase& c = GetParam();
    // The seed file holds every key the cases touch, so each getter has a stored value to keep.
    writeAsOther("[common]\nuid=U\nusername=13800138000\nactiveStat=3\nactiveTime=77\ngender=0\ndate=d1\n",
                 1000000);
    NimboConfig::initConfig();
    // Taken byte for byte, so any partial write inside the full-disk block would show as a
    // difference.
    const std::string before = content();
    {
        testsupport::FullDisk disk(tmp_.path() + "/.config/tavrin", 0);
        // Inside this block the folder has no free space. When the FullDisk setup cannot mount,
        // the case is skipped rather than failed.
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        EXPECT_EQ(c.set(), -1);
        EXPECT_EQ(content(), before);
        // The getter must still give the old value, so a failed save must not change the in-memory
        // state either.
        EXPECT_EQ(c.get(), c.kept);
    }
    EXPECT_EQ(content(), before);
    EXPECT_EQ(c.get(), c.kept);
    // With room again, a save of another key must succeed without carrying along the change that
    // failed earlier.
    EXPECT_EQ(NimboConfig::setNickname("N"), 0);
    EXPECT_EQ(c.get(), c.kept);
    // After a fresh load from disk, the kept value is still what the file holds.
    NimboConfig::initConfig();
    EXPECT_EQ(c.get(), c.kept);
}

// The cases cover an emptied text, a text setting, two numbers, a free key and a removal. The name
// generator makes each one a separate test, such as
// Cases/NimboStateFileFullDisk.TheFileAndTheGettersKeepWhatWasThere/Gender.
INSTANTIATE_TEST_SUITE_P(
    Cases, NimboStateFileFullDisk,
    ::testing::Values(FullDiskCase{"EmptiedUsername", [] { return NimboConfig::setUsername(""); },
                                   [] { return NimboConfig::getUsername(); }, "13800138000"},
                      FullDiskCase{"Gender", [] { return NimboConfig::setGender("1"); },
                                   [] { return NimboConfig::getGender(); }, "0"},
                      FullDiskCase{"ActiveStat", [] { return NimboConfig::setActiveStat(9); },
                                   [] { return std::to_string(NimboConfig::getActiveStat()); }, "3"},
                      FullDiskCase{"ActiveTime", [] { return NimboConfig::setActiveTime(99); },
                                   [] { return std::to_string(NimboConfig::getActiveTime()); }, "77"},
                      FullDiskCase{"FreeKey", [] { return NimboConfig::setValue("date", "d2"); },
                                   [] { return NimboConfig::getValue("date", "none"); }, "d1"},
                      FullDiskCase{"RemovedKey", [] { return NimboConfig::removeValue("date"); },
                                   [] { return NimboConfig::getValue("date", "none"); }, "d1"}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

// Where there was no file, a save that fails on a full disk leaves none: the
// file appears whole or not at all.
TEST_F(NimboStateFile, AFullDiskLeavesNoFileWhereThereWasNone) {
    const struct {
        const char* name;
        std::function<int()> save;
    } saves[] = {
        {"uid", [] { return NimboConfig::setUid("U"); }},
        {"free key", [] { return NimboConfig::setValue("date", "d2"); }},
        {"activeStat", [] { return NimboConfig::setActiveStat(9); }},
        {"flush", [] { return NimboConfig::Flush(); }},
    };
    // initConfig runs with no file present, so each save below would have to create the file.
    NimboConfig::initConfig();
    testsupport::FullDisk disk(tmp_.path() + "/.config/tavrin", 0);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    // Flush is included with the setters: a failed save of any kind leaves no file behind, not
    // even an empty one.
    for (const auto& s : saves) {
        EXPECT_EQ(s.save(), -1) << s.name;
        EXPECT_FALSE(testsupport::fileExists(path())) << s.name;
    }
}

struct BadText {
    const char* name;
    std::string key;
    std::string value;
};

void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

class NimboStateFileRejects : public NimboStateFile, public ::testing::WithParamInterface<BadText> {};

TEST_P(NimboStateFileRejects, LineBreaksAndBrokenKeys) {
    NimboConfig::initConfig();
    // A valid file is written first, so the check after the rejected call compares against real
    // content.
    ASSERT_EQ(NimboConfig::setUid("U"), 0);
    std::string before = content();
    const BadText& c = GetParam();
    // The uid goes through setUid, and any other key through both setValue and setCtrlValue. Every
    // one of these must refuse with -1.
    if (c.key == "uid") {
        EXPECT_EQ(NimboConfig::setUid(c.value), -1);
    } else {
        EXPECT_EQ(NimboConfig::setValue(c.key, c.value), -1);
        EXPECT_EQ(NimboConfig::setCtrlValue(c.key, c.value), -1);
    }
    // A refused call leaves the file byte for byte as before, and the stored uid stays U.
    EXPECT_EQ(content(), before);
    EXPECT_EQ(NimboConfig::getUid(), "U");
}

// Values with CR or LF, keys with LF, '=' or brackets, and an empty key are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, NimboStateFileRejects,
                         ::testing::Values(BadText{"UidWithNewline", "uid", "a\nuserId=evil"},
                                           BadText{"UidWithCarriageReturn", "uid", "a\rb"},
                                           BadText{"ValueWithNewline", "date", "x\n[other]"},
                                           BadText{"KeyWithNewline", "da\nte", "x"},
                                           BadText{"KeyWithEquals", "a=b", "x"},
                                           BadText{"KeyWithBracket", "[common]", "x"},
                                           BadText{"EmptyKey", "", "x"}),
                         [](const ::testing::TestParamInfo<BadText>& info) { return info.param.name; });

TEST(NimboTime, Formats) {
    // The expected URL form is 14 digits starting with 20, for example 20240101123045.
    EXPECT_TRUE(std::regex_match(NimboConfig::GetUrlFullDateString(), std::regex("20[0-9]{12}")));
    EXPECT_TRUE(std::regex_match(NimboConfig::GetFullDateString(),
                                 std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.00")));
    EXPECT_TRUE(std::regex_match(NimboConfig::GetDayStr(), std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}")));
    tm* now = NimboConfig::Getlocaltime();
    ASSERT_NE(now, nullptr);
    time_t back = NimboConfig::localtime2Time(now);
    // A 2-second tolerance allows for the clock ticking between Getlocaltime and Gettime.
    EXPECT_LE(std::abs(static_cast<long>(back - NimboConfig::Gettime())), 2L);
    // Both outputs start at 1, so the checks below show they were reset to 0 for a missing file.
    time_t created = 1, modified = 1;
    EXPECT_NE(NimboConfig::get_file_time("/nonexistent/file", created, modified), 0);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(modified, 0);
    // With a null path the call returns 0.
    EXPECT_EQ(NimboConfig::get_file_time(nullptr, created, modified), 0);
}

// Settings: environment first, then section "service" of "nimbo.ini", then the
// built-in default; unusable values are skipped.
TEST_F(NimboStateFile, ServiceSettingsOrder) {
    testsupport::ScopedEnv clearHost("NIMBO_SERVICE_HOST", nullptr);
    testsupport::ScopedEnv clearId("NIMBO_APP_ID", nullptr);
    // Both variables are unset above, so this is the built-in host. It must contain the reserved
    // ".invalid" name, which never resolves.
    std::string builtIn = NimboSettings::serviceHost();
    EXPECT_NE(builtIn.find(".invalid"), std::string::npos);
    // app_id "bad id" contains a space and is skipped. appId then comes back 8 characters long,
    // not the 6 of the file's value.
    writeAsOther("[service]\nservice_host=127.0.0.1:8080\napp_id=bad id\n", 1000000);
    NimboConfig::initConfig();
    EXPECT_EQ(NimboSettings::serviceHost(), "127.0.0.1:8080");
    EXPECT_EQ(NimboSettings::appId().size(), 8u);
    {
        // An environment value takes priority over the file.
        testsupport::ScopedEnv env("NIMBO_SERVICE_HOST", "[::1]:9");
        EXPECT_EQ(NimboSettings::serviceHost(), "[::1]:9");
    }
    // Each bad value is rejected and the file's host is used: a path and query, a space, a port
    // with trailing text, user info, no host, and empty.
    for (const char* bad : {"evil.example/path?", "a b", "host:99999x", "user@host", ":80", ""}) {
        testsupport::ScopedEnv env("NIMBO_SERVICE_HOST", bad);
        EXPECT_EQ(NimboSettings::serviceHost(), "127.0.0.1:8080") << bad;
    }
}

}  // namespace
