/*
 * Tests KestimeCfg, a process-wide settings object that reads and writes an INI file under
 * HOME/.config/tavrin, together with getCfgPath, which resolves that path. The KestimeCfgTest
 * fixture points HOME at a fresh temporary folder, so every path the module resolves lands inside
 * it. The tests drive the singleton through loadCfg, then reloadCfg or the setters, and finally
 * inspect the file, the getters and the module log. Tables and parameterized suites turn typed
 * getters into text so that one expectation column covers ints, flags and strings. A separate
 * QSettings helper, run through runWriter, writes and reads the same file, checking that the
 * module's saves keep a Qt-written file readable and take in edits made by that helper between a
 * load and a save.
 */
#include "kestime_cfg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "dongle_log.h"
#include "full_disk.h"
#include "inifile.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

// Runs the QSettings helper and gives its standard output; fails the test on error.
std::string runWriter(const std::vector<std::string>& args) {
    // Each argument is wrapped in single quotes so the shell keeps it as one word, for example
    // 'user_info/user_name' or 'Ctrl+Shift+Z'; an argument must therefore not contain a single
    // quote itself.
    std::string cmd = CFG_QSETTINGS_WRITER;
    for (const std::string& a : args) cmd += " '" + a + "'";
    std::string out;
    // popen runs the command through the shell and connects the helper's standard output for
    // reading.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return out;
    }
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof(buf), p)) out.append(buf, n);
    // pclose waits for the helper and returns its wait status; WIFEXITED is checked first because
    // WEXITSTATUS means nothing for a helper killed by a signal. The output is returned even on
    // failure, so the caller's own comparison still reports it.
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return out;
}

// Moves a file's modification time by `seconds`, as a later outside write would.
void shiftMtime(const std::string& path, int seconds) {
    // ASSERT_* may only be used in a function returning void, which is why this helper returns
    // nothing.
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    struct utimbuf times;
    // The access time is copied unchanged so that only the modification time moves; a shift of 5
    // makes a file written at T look written at T+5.
    times.actime = st.st_atime;
    times.modtime = st.st_mtime + seconds;
    ASSERT_EQ(0, utime(path.c_str(), &times));
}

// A getter shown as text, so one table covers ints, flags and strings.
struct KeyCase {
    const char* name;
    // get turns each typed getter into text via b() or i(), so a single expected string can
    // describe any setting.
    std::function<std::string(KestimeCfg&)> get;
    const char* expected;
};

// Flags are spelled "true" and "false", which is how both the table and the parameterized cases
// write them.
std::string b(bool v) { return v ? "true" : "false"; }
std::string i(int v) { return std::to_string(v); }

// The built-in default for conflict_name, a semicolon-separated list. When the QSettings helper
// writes this value it quotes it, and the module then reads it back with the quotes included.
const char kConflictDefault[] =
    "sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog";

// The function-local static is built once, on the first call. The expected column holds each
// getter's value after loadCfg finds no file; BeforeFirstLoadEverythingIsZero walks the same table
// but ignores that column.
const std::vector<KeyCase>& defaultCases() {
    static const std::vector<KeyCase> cases = {
        {"enzh", [](KestimeCfg& c) { return i(c.enzh()); }, "1"},
        {"input_mode", [](KestimeCfg& c) { return i(c.input_mode()); }, "1"},
        {"status_bar_display", [](KestimeCfg& c) { return i(c.status_bar_display()); }, "1"},
        {"preliminary_word_num", [](KestimeCfg& c) { return i(c.preliminary_word_num()); }, "5"},
        {"oneself_mode", [](KestimeCfg& c) { return i(c.oneself_mode()); }, "0"},
        {"conflict_name", [](KestimeCfg& c) { return c.conflict_name(); }, kConflictDefault},
        {"print_decoding_log", [](KestimeCfg& c) { return b(c.print_decoding_log()); }, "false"},
        {"phonetic_habit", [](KestimeCfg& c) { return i(c.phonetic_habit()); }, "1"},
        {"double_phonetic_plan", [](KestimeCfg& c) { return i(c.double_phonetic_plan()); }, "1"},
        {"fuzzy_syllables", [](KestimeCfg& c) { return c.fuzzy_syllables(); }, "0"},
        {"page_turning_shortcut", [](KestimeCfg& c) { return c.page_turning_shortcut(); }, "111"},
        {"exchange_handle", [](KestimeCfg& c) { return i(c.exchange_handle()); }, "1"},
        {"speech_language", [](KestimeCfg& c) { return i(c.speech_language()); }, "1"},
        {"five_stroke_habit_decklink", [](KestimeCfg& c) { return i(c.five_stroke_habit_decklink()); }, "1"},
        {"five_stroke_enter_function", [](KestimeCfg& c) { return i(c.five_stroke_enter_function()); }, "1"},
        {"auto_sync_imconfig_enable", [](KestimeCfg& c) { return b(c.auto_sync_imconfig_enable()); },
         "false"},
        {"auto_sync_userdict_enable", [](KestimeCfg& c) { return b(c.auto_sync_userdict_enable()); },
         "false"},
        {"speech_shortcut_enable", [](KestimeCfg& c) { return b(c.speech_shortcut_enable()); }, "false"},
        {"speech_shortcut_value", [](KestimeCfg& c) { return c.speech_shortcut_value(); }, ""},
        {"input_engine_enable", [](KestimeCfg& c) { return b(c.input_engine_enable()); }, "false"},
        {"input_engine_value", [](KestimeCfg& c) { return c.input_engine_value(); }, ""},
        {"chinese_english_punctuation_enable",
         [](KestimeCfg& c) { return b(c.chinese_english_punctuation_enable()); }, "false"},
        {"chinese_english_punctuation_value",
         [](KestimeCfg& c) { return c.chinese_english_punctuation_value(); }, ""},
        {"simplified_traditional_enable", [](KestimeCfg& c) { return b(c.simplified_traditional_enable()); },
         "false"},
        {"simplified_traditional_value", [](KestimeCfg& c) { return c.simplified_traditional_value(); }, ""},
        {"full_half_angle_enable", [](KestimeCfg& c) { return b(c.full_half_angle_enable()); }, "false"},
        {"full_half_angle_value", [](KestimeCfg& c) { return c.full_half_angle_value(); }, ""},
        {"five_style", [](KestimeCfg& c) { return i(c.five_style()); }, "0"},
        {"five_stroke_habit_remind", [](KestimeCfg& c) { return i(c.five_stroke_habit_remind()); }, "0"},
    };
    return cases;
}

// The settings and the module's log are opened once per process, and some
// values live only in memory: the cases that need the settings as a process
// starts with them, or the log's first opening, run alone.
class KestimeCfgTest : public ::testing::Test {
protected:
    // tmp_ is declared before home_, so it is constructed first and its path exists when HOME is
    // set to it. Members are destroyed in reverse order, so HOME is restored before the folder is
    // removed.
    KestimeCfgTest() : home_("HOME", tmp_.path().c_str()) {}
    // Built independently of getCfgPath so the tests can compare against it, and usable after
    // getCfgPath has created the folder.
    std::string cfgPath() const { return tmp_.path() + "/.config/tavrin/inputmethod.ini"; }

    TempDir tmp_;
    ScopedEnv home_;
};

// ---- path ----

TEST_F(KestimeCfgTest, PathIsUnderHomeAndFolderIsCreated) {
    // getCfgPath also creates the folder as a side effect, which the stat below checks.
    EXPECT_EQ(cfgPath(), getCfgPath());
    struct stat st;
    ASSERT_EQ(0, stat((tmp_.path() + "/.config/tavrin").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Another user's working folder decides nothing: without HOME the settings
// live under the password database's home (this test program's private one).
TEST(KestimeCfgPath, HomeUnsetOrEmptyGivesThePasswordDatabasesHome) {
    const std::string pw = testsupport::passwordHome();
    ASSERT_FALSE(pw.empty());
    // Two cases: HOME unset (nullptr) and HOME set to the empty string. Each runs in a fresh
    // working folder, so any relative fallback would leave traces there.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        TempDir cwd;
        testsupport::ScopedCwd inCwd(cwd.path());
        ASSERT_TRUE(inCwd.entered());
        ScopedEnv home("HOME", value);
        EXPECT_EQ(pw + "/.config/tavrin/inputmethod.ini", getCfgPath());
        EXPECT_TRUE(testsupport::fileExists(pw + "/.config/tavrin"));
        // A literal "~" or a ".config" in the working folder would mean the path was resolved
        // relative to it.
        EXPECT_FALSE(testsupport::fileExists(cwd.path() + "/~"));
        EXPECT_FALSE(testsupport::fileExists(cwd.path() + "/.config"));
    }
}

// fcitx usually runs in HOME, where the folder also exists as a relative path.
TEST_F(KestimeCfgTest, PathFromHomeAsWorkingDirectoryIsPlainJoin) {
    // The body runs only when ranInAProcessOfItsOwn() is false; as the fixture comment says, cases
    // that depend on the log's first opening or on a process's starting settings run alone.
    if (ranInAProcessOfItsOwn()) return;
    // Opens the module log under HOME/.cache/tavrin/ime, which is read at the end of the test.
    dongleLibLogInit();
    // The folder is made in advance so that, with the working folder set to HOME, ".config/tavrin"
    // also exists as a relative path.
    ASSERT_EQ(0, mkdir((tmp_.path() + "/.config").c_str(), 0755));
    ASSERT_EQ(0, mkdir((tmp_.path() + "/.config/tavrin").c_str(), 0755));
    char old[4096];
    ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
    ASSERT_EQ(0, chdir(tmp_.path().c_str()));
    EXPECT_EQ(cfgPath(), getCfgPath());
    ASSERT_EQ(0, chdir(old));
    std::string log = readFile(tmp_.path() + "/.cache/tavrin/ime/fcitx-kestime.log");
    // The absence of "homeRelativePath" in the log shows that the relative form was not used, even
    // though it resolved.
    EXPECT_EQ(std::string::npos, log.find("homeRelativePath")) << log;
}

TEST(KestimeCfgMtime, NullAndMissingGiveZero) {
    // get_file_mtime is static and returns 0 both for a null path and for a missing file, so 0
    // doubles as "no file".
    EXPECT_EQ(0, KestimeCfg::get_file_mtime(nullptr));
    EXPECT_EQ(0, KestimeCfg::get_file_mtime("/nonexistent/file"));
    TempDir tmp;
    writeFile(tmp.file("f"), "x");
    EXPECT_GT(KestimeCfg::get_file_mtime(tmp.file("f").c_str()), 0);
}

// ---- loading ----

TEST_F(KestimeCfgTest, BeforeFirstLoadEverythingIsZero) {
    if (ranInAProcessOfItsOwn()) return;
    KestimeCfg& cfg = KestimeCfg::instance();
    for (const KeyCase& c : defaultCases()) {
        std::string v = c.get(cfg);
        // Before any load, every getter gives a zero-like value ("0", "false" or ""), not the
        // defaults table.
        EXPECT_TRUE(v == "0" || v == "false" || v.empty()) << c.name << " = " << v;
    }
}

TEST_F(KestimeCfgTest, NoFileGivesTheDefaultsTable) {
    if (ranInAProcessOfItsOwn()) return;
    KestimeCfg& cfg = KestimeCfg::instance();
    // A missing file gives ERR_OPEN_FILE_FAILED, yet the defaults are still filled in and no file
    // is created.
    EXPECT_EQ(inifile::ERR_OPEN_FILE_FAILED, cfg.loadCfg(getCfgPath().c_str()));
    for (const KeyCase& c : defaultCases()) EXPECT_EQ(c.expected, c.get(cfg)) << c.name;
    EXPECT_FALSE(cfg.checkCfgUpdated());
    EXPECT_FALSE(testsupport::fileExists(cfgPath()));
}

struct ValueCase {
    const char* name;
    const char* file;
    std::function<std::string(KestimeCfg&)> get;
    const char* expected;
};

// Makes gtest print a case by its name rather than dumping the bytes of a struct that holds a
// std::function.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class KestimeCfgValueTest : public KestimeCfgTest, public ::testing::WithParamInterface<ValueCase> {};

// Every case writes its own file and calls loadCfg on it. SectionNamesAreCaseSensitive expecting
// enzh 1 shows that a load starts again from the defaults rather than from the previous case's
// values.
TEST_P(KestimeCfgValueTest, ReadsValueAsWritten) {
    const ValueCase& c = GetParam();
    writeFile(getCfgPath(), c.file);
    EXPECT_EQ(0, KestimeCfg::instance().loadCfg(cfgPath().c_str())) << c.name;
    EXPECT_EQ(c.expected, c.get(KestimeCfg::instance())) << c.name;
}

// The outcomes: a non-number or an empty number reads as 0, any word other than a case-insensitive
// "true" leaves a flag false, text is taken raw (quotes included), and "[Common]" does not match
// "common", so enzh keeps its default of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, KestimeCfgValueTest,
    ::testing::Values(ValueCase{"EnglishTwo", "[common]\nenzh=2\n", [](KestimeCfg& c) { return i(c.enzh()); },
                                "2"},
                      ValueCase{"WordNumNotANumber", "[common]\npreliminary_word_num=abc\n",
                                [](KestimeCfg& c) { return i(c.preliminary_word_num()); }, "0"},
                      ValueCase{"WordNumEmpty", "[common]\npreliminary_word_num=\n",
                                [](KestimeCfg& c) { return i(c.preliminary_word_num()); }, "0"},
                      ValueCase{"BoolOtherWordKeepsFalse", "[common]\nprint_decoding_log=yes\n",
                                [](KestimeCfg& c) { return b(c.print_decoding_log()); }, "false"},
                      ValueCase{"BoolMixedCase", "[shortcut]\nspeech_shortcut_enable=TRUE\n",
                                [](KestimeCfg& c) { return b(c.speech_shortcut_enable()); }, "true"},
                      ValueCase{"EmptyText", "[phonetic]\nfuzzy_syllables=\n",
                                [](KestimeCfg& c) { return c.fuzzy_syllables(); }, ""},
                      ValueCase{"QuotedTextKept", "[common]\nconflict_name=\"a;b\"\n",
                                [](KestimeCfg& c) { return c.conflict_name(); }, "\"a;b\""},
                      ValueCase{"SectionNamesAreCaseSensitive", "[Common]\nenzh=2\n",
                                [](KestimeCfg& c) { return i(c.enzh()); }, "1"},
                      ValueCase{"MemoryOnlyForgottenAtLoad", "[five_stroke]\nfive_stroke_enter_function=2\n",
                                [](KestimeCfg& c) { return i(c.five_stroke_enter_function()); }, "2"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Unlike loadCfg in BoolOtherWordKeepsFalse, the reload here does not reset the flag: the
// unrecognised word "maybe" leaves the true from the earlier load in place.
TEST_F(KestimeCfgTest, BoolWithOtherWordKeepsPreviousValue) {
    KestimeCfg& cfg = KestimeCfg::instance();
    writeFile(getCfgPath(), "[common]\nprint_decoding_log=true\n");
    cfg.loadCfg(cfgPath().c_str());
    ASSERT_TRUE(cfg.print_decoding_log());
    writeFile(cfgPath(), "[common]\nprint_decoding_log=maybe\n");
    cfg.reloadCfg();
    EXPECT_TRUE(cfg.print_decoding_log());
}

TEST_F(KestimeCfgTest, LoadLogsTheMembersLine) {
    if (ranInAProcessOfItsOwn()) return;
    dongleLibLogInit();
    // The file sets enzh, a quoted conflict_name and fuzzy_syllables; every other member in the
    // logged line shows its default. The expected text must match byte for byte, spacing included.
    writeFile(getCfgPath(),
              "[common]\nenzh=2\nconflict_name=\"x;y\"\n[phonetic]\nfuzzy_syllables=000000001\n");
    KestimeCfg::instance().loadCfg(cfgPath().c_str());
    std::string log = readFile(tmp_.path() + "/.cache/tavrin/ime/fcitx-kestime.log");
    EXPECT_NE(
        std::string::npos,
        log.find("enzh_:2, input_mode_:1, status_bar_display_:1, preliminary_word_num_:5, oneself_mode_:0, "
                 "conflict_name_:\"x;y\", phonetic_habit_:1, double_phonetic_plan_:1,fuzzy_syllables_:"
                 "000000001, page_turning_shortcut_:111, exchange_handle_:1, speech_language_:1, "
                 "five_stroke_habit_decklink_:1, five_stroke_enter_function_:1\n"))
        << log;
}

// ---- saving ----

TEST_F(KestimeCfgTest, FirstToggleOnMissingFileWritesOnlyEnzh) {
    // Loading a missing path gives enzh its default of 1, and the toggle then moves it to 2.
    KestimeCfg& cfg = KestimeCfg::instance();
    cfg.loadCfg(getCfgPath().c_str());
    // The ternary always picks a value that differs from the current one, so the setter has
    // something to save.
    EXPECT_EQ(0, cfg.enzh(cfg.enzh() == 1 ? 2 : 1));
    // Only the changed key is written, not the whole defaults table.
    EXPECT_EQ("[common]\nenzh=2\n", readFile(cfgPath()));
    // The module's own save updates the reference time, so its write does not count as an outside
    // update.
    EXPECT_FALSE(cfg.checkCfgUpdated());
}

// The folder and the file are the user's alone, also when an earlier version
// left them readable by all.
TEST_F(KestimeCfgTest, SavesAreTheUsersAlone) {
    // The loop runs twice. The first pass starts with no folder or file. The second pass first
    // loosens the folder to 0755 and the file left by the first save to 0644; loadCfg must bring
    // the folder back to 0700, and the save must bring the file back to 0600.
    const std::string folder = tmp_.path() + "/.config/tavrin";
    struct stat st;
    for (const bool existed : {false, true}) {
        if (existed) {
            ASSERT_EQ(0, chmod(folder.c_str(), 0755));
            ASSERT_EQ(0, chmod(cfgPath().c_str(), 0644));
        }
        KestimeCfg& cfg = KestimeCfg::instance();
        cfg.loadCfg(getCfgPath().c_str());
        ASSERT_EQ(0, stat(folder.c_str(), &st));
        // Masking with 07777 drops the file-type bits, leaving only the permission bits to
        // compare.
        EXPECT_EQ(0700u, st.st_mode & 07777) << existed;
        EXPECT_EQ(0, cfg.enzh(cfg.enzh() == 1 ? 2 : 1));
        ASSERT_EQ(0, stat(cfgPath().c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777) << existed;
    }
}

// Names a saving setter, which returns 0 on success, and the section, key and value it must leave
// in the file.
struct SetterCase {
    const char* name;
    std::function<int(KestimeCfg&)> set;
    const char* section;
    const char* key;
    const char* value;
};

// All setters run on one state loaded from a missing file. The result is then parsed by a separate
// IniFile, so each key is checked in its own section regardless of the order in which it was
// written.
TEST_F(KestimeCfgTest, EachSavingSetterWritesItsKey) {
    const SetterCase cases[] = {
        {"enzh", [](KestimeCfg& c) { return c.enzh(2); }, "common", "enzh", "2"},
        {"input_mode", [](KestimeCfg& c) { return c.input_mode(2); }, "common", "input_mode", "2"},
        {"status_bar_display", [](KestimeCfg& c) { return c.status_bar_display(0); }, "common",
         "status_bar_display", "0"},
        {"preliminary_word_num", [](KestimeCfg& c) { return c.preliminary_word_num(7); }, "common",
         "preliminary_word_num", "7"},
        {"phonetic_habit", [](KestimeCfg& c) { return c.phonetic_habit(2); }, "phonetic", "phonetic_habit",
         "2"},
        {"double_phonetic_plan", [](KestimeCfg& c) { return c.double_phonetic_plan(3); }, "phonetic",
         "double_phonetic_plan", "3"},
        {"fuzzy_syllables", [](KestimeCfg& c) { return c.fuzzy_syllables("000000001"); }, "phonetic",
         "fuzzy_syllables", "000000001"},
        {"exchange_handle", [](KestimeCfg& c) { return c.exchange_handle(0); }, "shortcut", "exchange_handle",
         "0"},
        {"page_turning_shortcut", [](KestimeCfg& c) { return c.page_turning_shortcut("101"); }, "shortcut",
         "page_turning_shortcut", "101"},
        {"speech_language", [](KestimeCfg& c) { return c.speech_language(4); }, "speech", "speech_language",
         "4"},
        {"speech_shortcut_value", [](KestimeCfg& c) { return c.speech_shortcut_value("Ctrl+Shift+Z"); },
         "shortcut", "speech_shortcut_value", "Ctrl+Shift+Z"},
        {"input_engine_value", [](KestimeCfg& c) { return c.input_engine_value("Ctrl+Shift+X"); }, "shortcut",
         "input_engine_value", "Ctrl+Shift+X"},
        {"chinese_english_punctuation_value",
         [](KestimeCfg& c) { return c.chinese_english_punctuation_value("Ctrl+Shift+C"); }, "shortcut",
         "chinese_english_punctuation_value", "Ctrl+Shift+C"},
        {"simplified_traditional_value",
         [](KestimeCfg& c) { return c.simplified_traditional_value("Ctrl+Shift+M"); }, "shortcut",
         "simplified_traditional_value", "Ctrl+Shift+M"},
        {"full_half_angle_value", [](KestimeCfg& c) { return c.full_half_angle_value("Ctrl+Shift+N"); },
         "shortcut", "full_half_angle_value", "Ctrl+Shift+N"},
    };
    KestimeCfg& cfg = KestimeCfg::instance();
    cfg.loadCfg(getCfgPath().c_str());
    for (const SetterCase& c : cases) EXPECT_EQ(0, c.set(cfg)) << c.name;
    inifile::IniFile written;
    ASSERT_EQ(0, written.Load(cfgPath()));
    for (const SetterCase& c : cases) {
        std::string v;
        EXPECT_EQ(0, written.GetStringValue(c.section, c.key, &v)) << c.name;
        EXPECT_EQ(c.value, v) << c.name;
    }
}

// oneself_mode, conflict_name and five_style change memory only. reloadCfg then restores
// oneself_mode from the file, while five_style has no key in the file and keeps 2.
TEST_F(KestimeCfgTest, MemoryOnlySettersLeaveFileAlone) {
    KestimeCfg& cfg = KestimeCfg::instance();
    writeFile(getCfgPath(), "[common]\noneself_mode=0\n");
    cfg.loadCfg(cfgPath().c_str());
    cfg.oneself_mode(3);
    cfg.conflict_name("x");
    cfg.five_style(2);
    EXPECT_EQ(3, cfg.oneself_mode());
    EXPECT_EQ("[common]\noneself_mode=0\n", readFile(cfgPath()));
    cfg.reloadCfg();
    EXPECT_EQ(0, cfg.oneself_mode());  // reloaded from the file
    EXPECT_EQ(2, cfg.five_style());    // no key: kept
}

// The helper's defaults include keys the module does not own, such as user_info/user_name and
// common/skin. The module's save may change only the enzh line and must leave every other byte as
// it was.
TEST_F(KestimeCfgTest, QSettingsFileSurvivesModuleToggle) {
    runWriter({"defaults", getCfgPath()});
    std::string before = readFile(cfgPath());
    ASSERT_NE(std::string::npos, before.find("enzh=1\n"));

    KestimeCfg& cfg = KestimeCfg::instance();
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    // QSettings quotes a value that contains ';', and the module reads those quotes back as part
    // of the text.
    EXPECT_EQ(std::string("\"") + kConflictDefault + "\"", cfg.conflict_name());
    EXPECT_TRUE(cfg.speech_shortcut_enable());
    ASSERT_EQ(0, cfg.enzh(2));

    std::string expected = before;
    // 7 is the length of "enzh=1\n", so exactly that one line is swapped in the expected text.
    expected.replace(expected.find("enzh=1\n"), 7, "enzh=2\n");
    EXPECT_EQ(expected, readFile(cfgPath()));
    // Qt still reads every value the way it wrote it.
    EXPECT_EQ(std::string(kConflictDefault) + "\n", runWriter({"get", cfgPath(), "common/conflict_name"}));
    // A value containing a comma and a space must still read back as Qt wrote it.
    EXPECT_EQ("demo, user\n", runWriter({"get", cfgPath(), "user_info/user_name"}));
    EXPECT_EQ("\xe9\xbb\x98\xe8\xae\xa4\n", runWriter({"get", cfgPath(), "common/skin"}));
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/enzh"}));
}

// The outside edit happens between the load and the save. Because the save takes in the file as it
// is now, the helper's fuzzy_syllables survives.
TEST_F(KestimeCfgTest, OutsideChangeIsKeptByNextModuleSave) {
    runWriter({"defaults", getCfgPath()});
    KestimeCfg& cfg = KestimeCfg::instance();
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    // The settings program changes a key after the module's load.
    runWriter({"set", cfgPath(), "phonetic/fuzzy_syllables", "000000001"});
    ASSERT_EQ(0, cfg.enzh(2));
    EXPECT_EQ("000000001\n", runWriter({"get", cfgPath(), "phonetic/fuzzy_syllables"}));
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/enzh"}));
    // Memory picks up the outside value too, without any explicit reload.
    EXPECT_EQ("000000001", cfg.fuzzy_syllables());
}

// The file appears only after a load that found nothing. The save must merge into that file rather
// than replace it with the module's keys alone.
TEST_F(KestimeCfgTest, FileCreatedAfterLoadIsNotReplaced) {
    KestimeCfg& cfg = KestimeCfg::instance();
    cfg.loadCfg(getCfgPath().c_str());  // no file yet
    runWriter({"defaults", cfgPath()});
    ASSERT_EQ(0, cfg.input_mode(2));
    EXPECT_EQ("true\n", runWriter({"get", cfgPath(), "shortcut/speech_shortcut_enable"}));
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/input_mode"}));
}

// checkCfgUpdated compares the file's modification time with the reference taken at the last load
// or save, and reports only a newer time.
TEST_F(KestimeCfgTest, CheckCfgUpdatedSeesOnlyNewerFile) {
    KestimeCfg& cfg = KestimeCfg::instance();
    cfg.loadCfg(getCfgPath().c_str());
    EXPECT_FALSE(cfg.checkCfgUpdated());  // missing file never counts
    writeFile(cfgPath(), "[common]\nenzh=1\n");
    EXPECT_TRUE(cfg.checkCfgUpdated());  // appeared after a load of nothing
    cfg.reloadCfg();
    EXPECT_FALSE(cfg.checkCfgUpdated());
    // Moving the time 5 seconds ahead makes the file newer than the reference set by the previous
    // reloadCfg.
    shiftMtime(cfgPath(), 5);
    EXPECT_TRUE(cfg.checkCfgUpdated());
    cfg.reloadCfg();
    EXPECT_FALSE(cfg.checkCfgUpdated());
    shiftMtime(cfgPath(), -30);  // older is not newer
    EXPECT_FALSE(cfg.checkCfgUpdated());
    shiftMtime(cfgPath(), 60);
    cfg.status_bar_display(0);  // the module's own save resets the reference
    EXPECT_FALSE(cfg.checkCfgUpdated());
}

// code is the value loadCfg must return for that kind of parse error.
struct BadFileCase {
    const char* name;
    const char* text;
    int code;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class KestimeCfgBadFileTest : public KestimeCfgTest, public ::testing::WithParamInterface<BadFileCase> {};

// After a parse error, values before the bad line are kept and those after it stay at their
// defaults. Every save, through the int setter, the string setter or saveCfg itself, returns -1
// and leaves the file byte for byte as it was.
TEST_P(KestimeCfgBadFileTest, RefusesToOverwriteAfterParseError) {
    const BadFileCase& c = GetParam();
    writeFile(getCfgPath(), c.text);
    KestimeCfg& cfg = KestimeCfg::instance();
    EXPECT_EQ(c.code, cfg.loadCfg(cfgPath().c_str()));
    EXPECT_EQ(2, cfg.enzh());            // read before the bad line
    EXPECT_EQ(1, cfg.phonetic_habit());  // after it: the default
    EXPECT_EQ(-1, cfg.enzh(1));
    EXPECT_EQ(-1, cfg.speech_shortcut_value("Ctrl+Shift+Z"));
    EXPECT_EQ(-1, cfg.saveCfg(nullptr));
    EXPECT_EQ(c.text, readFile(cfgPath()));
    EXPECT_EQ(1, cfg.enzh());  // memory keeps the new value

    // Once the file is mended outside, the next change saves again.
    writeFile(cfgPath(), "[common]\nenzh=2\n[phonetic]\nphonetic_habit=2\n");
    EXPECT_EQ(0, cfg.input_mode(2));
    // Once the file parses again, the save succeeds but only adds input_mode after enzh in its
    // section. The file's enzh=2 stays, and the earlier refused enzh(1) is not written.
    EXPECT_EQ("[common]\nenzh=2\ninput_mode=2\n[phonetic]\nphonetic_habit=2\n", readFile(cfgPath()));
}

// The error codes by cause: 2 for a missing ']', 3 for an empty section name, 4 for a repeated
// section, and 5 for a line without '=' (";note" counts as such a line, not as a comment).
INSTANTIATE_TEST_SUITE_P(
    Codes, KestimeCfgBadFileTest,
    ::testing::Values(
        BadFileCase{"NoClosingBracket", "[common]\nenzh=2\n[phonetic\nphonetic_habit=2\n", 2},
        BadFileCase{"EmptySectionName", "[common]\nenzh=2\n[]\nphonetic_habit=2\n", 3},
        BadFileCase{"RepeatedSection", "[common]\nenzh=2\n[common]\n[phonetic]\nphonetic_habit=2\n", 4},
        BadFileCase{"LineWithoutEquals", "[common]\nenzh=2\n;note\n[phonetic]\nphonetic_habit=2\n", 5}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// ---- size bound ----

// A settings file padded past the bound, with values that must never be taken.
std::string oversizedSettings() {
    // The real values come first, and the text is padded with '#' to kMaxFileBytes + 1 bytes, so
    // size alone decides the refusal.
    std::string text = "[common]\nenzh=2\npreliminary_word_num=3\n";
    text.resize(KestimeCfg::kMaxFileBytes + 1, '#');
    return text;
}

// A reload of an oversized file returns ERR_FILE_TOO_LARGE and keeps the last settings
// (preliminary_word_num 7, enzh 1). Repeating it three times checks that only one refusal line
// reaches the log. Saves are refused and the file stays untouched; after the file shrinks, both
// reload and save work again.
TEST_F(KestimeCfgTest, OversizedFileIsRefusedAndTheLastSettingsStay) {
    if (ranInAProcessOfItsOwn()) return;
    dongleLibLogInit();
    KestimeCfg& cfg = KestimeCfg::instance();
    writeFile(getCfgPath(), "[common]\npreliminary_word_num=7\n");
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    const std::string big = oversizedSettings();
    writeFile(cfgPath(), big);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(inifile::ERR_FILE_TOO_LARGE, cfg.reloadCfg());
    EXPECT_EQ(7, cfg.preliminary_word_num());
    EXPECT_EQ(1, cfg.enzh());
    // Not the module's to replace: its own toggles stay in memory.
    EXPECT_EQ(-1, cfg.status_bar_display(0));
    EXPECT_EQ(big, readFile(cfgPath()));
    const std::string log = readFile(tmp_.path() + "/.cache/tavrin/ime/fcitx-kestime.log");
    // The refusal names the byte count, which here is kMaxFileBytes + 1.
    const std::string refusal = "holds " + std::to_string(big.size()) + " bytes, more than";
    const size_t first = log.find(refusal);
    ASSERT_NE(std::string::npos, first) << log;
    // Searching again from first + 1 would find a second line if every reload logged the refusal.
    EXPECT_EQ(std::string::npos, log.find(refusal, first + 1)) << "one line for one file";

    writeFile(cfgPath(), "[common]\npreliminary_word_num=8\n");
    EXPECT_EQ(0, cfg.reloadCfg());
    EXPECT_EQ(8, cfg.preliminary_word_num());
    EXPECT_EQ(0, cfg.status_bar_display(0));
}

// On a first load the refusal leaves the defaults (1 and 5), not the 2 and 3 written at the start
// of the padding.
TEST_F(KestimeCfgTest, OversizedFileAtTheFirstLoadGivesTheDefaults) {
    if (ranInAProcessOfItsOwn()) return;
    writeFile(getCfgPath(), oversizedSettings());
    KestimeCfg& cfg = KestimeCfg::instance();
    EXPECT_EQ(inifile::ERR_FILE_TOO_LARGE, cfg.loadCfg(cfgPath().c_str()));
    EXPECT_EQ(1, cfg.enzh());
    EXPECT_EQ(5, cfg.preliminary_word_num());
}

TEST_F(KestimeCfgTest, AFileOfExactlyTheBoundIsRead) {
    std::string text = "[common]\npreliminary_word_num=6\n";
    // kMaxFileBytes - 1 bytes plus the final "\n" gives exactly kMaxFileBytes, so the bound is
    // inclusive. The return of 0 also shows that the long line of '#' is not a parse error.
    text.resize(KestimeCfg::kMaxFileBytes - 1, '#');
    text += "\n";
    writeFile(getCfgPath(), text);
    EXPECT_EQ(0, KestimeCfg::instance().loadCfg(cfgPath().c_str()));
    EXPECT_EQ(6, KestimeCfg::instance().preliminary_word_num());
}

// Sets a file's modification time to whole seconds.
void setMtime(const std::string& path, time_t seconds) {
    // The access and modification times are both set to the same whole second.
    struct utimbuf times = {seconds, seconds};
    ASSERT_EQ(0, utime(path.c_str(), &times));
}

// What the module checks at each input reset before it reads the file again.
TEST_F(KestimeCfgTest, ChangedOnDiskSeesSizeTimeAndInode) {
    // changedOnDisk compares size, modification time and inode with what the last load recorded;
    // each step below changes only one of them.
    KestimeCfg& cfg = KestimeCfg::instance();
    const time_t old = time(nullptr) - 60;  // too old to share a clock tick with a write
    writeFile(getCfgPath(), "[common]\nenzh=1\n");
    // Backdating the file keeps the recorded time clear of the current second.
    setMtime(cfgPath(), old);
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    EXPECT_FALSE(cfg.changedOnDisk());

    // Same size and inode; only the time moves, by 1 second.
    setMtime(cfgPath(), old + 1);
    EXPECT_TRUE(cfg.changedOnDisk()) << "time";
    cfg.reloadCfg();
    EXPECT_FALSE(cfg.changedOnDisk());

    // "enzh=22" is one byte longer, and the time is set back to old + 1, so only the size differs.
    writeFile(cfgPath(), "[common]\nenzh=22\n");
    setMtime(cfgPath(), old + 1);
    EXPECT_TRUE(cfg.changedOnDisk()) << "size";
    cfg.reloadCfg();

    // "enzh=11" has the same size and time as "enzh=22", and rename gives the file a new inode, so
    // only the inode differs.
    writeFile(cfgPath() + ".new", "[common]\nenzh=11\n");
    setMtime(cfgPath() + ".new", old + 1);
    ASSERT_EQ(0, rename((cfgPath() + ".new").c_str(), cfgPath().c_str()));
    EXPECT_TRUE(cfg.changedOnDisk()) << "inode";
    cfg.reloadCfg();
    EXPECT_EQ(11, cfg.enzh());
    EXPECT_FALSE(cfg.changedOnDisk());

    // Written just now: its time cannot tell a same-sized write in place after it.
    writeFile(cfgPath(), "[common]\nenzh=12\n");
    // Even right after reloadCfg, changedOnDisk stays true while the file's time is this recent.
    cfg.reloadCfg();
    EXPECT_TRUE(cfg.changedOnDisk());
}

// ---- a full disk ----

// A status change whose save fails stands as shown, also across the reload of
// an input reset, and lands with the next try once there is room: the next
// start reads it.
TEST_F(KestimeCfgTest, AChangeNotSavedOnAFullDiskStandsAndLandsOnceThereIsRoom) {
    // The file starts in QSettings format, so the final checks also show that Qt can still read it
    // after the delayed save.
    runWriter({"defaults", getCfgPath()});
    KestimeCfg& cfg = KestimeCfg::instance();
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    const std::string before = readFile(cfgPath());
    {
        // FullDisk mounts an empty tmpfs over the folder; without root it is not mounted and the
        // test is skipped.
        testsupport::FullDisk disk(tmp_.path() + "/.config/tavrin", 0);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        // The failed save returns -1, but the change is kept in memory and marked unsaved.
        EXPECT_EQ(-1, cfg.enzh(2));
        EXPECT_EQ(before, readFile(cfgPath())) << "the old file is left whole";
        EXPECT_EQ(-1, cfg.saveUnsaved()) << "still no room";
        // An input reset's reload would otherwise overwrite memory from the file's enzh=1.
        cfg.reloadCfg();
        EXPECT_EQ(2, cfg.enzh()) << "the reload keeps the change";
        EXPECT_TRUE(cfg.hasUnsavedChanges());
        disk.freeRoom();
        EXPECT_EQ(0, cfg.saveUnsaved());
        EXPECT_FALSE(cfg.hasUnsavedChanges());
    }
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/enzh"}));
    EXPECT_EQ("true\n", runWriter({"get", cfgPath(), "shortcut/speech_shortcut_enable"}));
    // A fresh load reads 2 from disk, which proves the change landed.
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    EXPECT_EQ(2, cfg.enzh());
}

// After a change failed on a full disk and room came back, the settings program
// writes the file before the change is saved again: its edit is taken in, and
// the change stands unless it changed that very key, whose value is then the
// later choice. A later save of another key writes what is shown.
struct OutsideEditCase {
    // key and value are the settings program's edit; enzh and unsaved are what the reload must
    // give.
    const char* name;
    const char* key;    // the settings program's edit
    const char* value;  //
    int enzh;           // shown after the reload
    bool unsaved;       // the module's change still to be saved
};

void PrintTo(const OutsideEditCase& c, std::ostream* os) { *os << c.name; }

class KestimeCfgOutsideEdit : public KestimeCfgTest, public ::testing::WithParamInterface<OutsideEditCase> {};

TEST_P(KestimeCfgOutsideEdit, TheReloadTakesItInAndTheNextSaveWritesWhatIsShown) {
    const OutsideEditCase& c = GetParam();
    runWriter({"defaults", getCfgPath()});
    KestimeCfg& cfg = KestimeCfg::instance();
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    {
        testsupport::FullDisk disk(tmp_.path() + "/.config/tavrin", 0);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        EXPECT_EQ(-1, cfg.enzh(2));
        disk.freeRoom();
        // The helper writes while the module's enzh=2 is still unsaved, so the reload must choose
        // between the two.
        runWriter({"set", cfgPath(), c.key, c.value});
        cfg.reloadCfg();
        EXPECT_EQ(c.enzh, cfg.enzh());
        EXPECT_EQ(c.unsaved, cfg.hasUnsavedChanges());
        // Saving any other key also writes the pending enzh, which clears the unsaved mark.
        EXPECT_EQ(0, cfg.status_bar_display(0));
        EXPECT_FALSE(cfg.hasUnsavedChanges());
    }
    EXPECT_EQ(std::to_string(c.enzh) + "\n", runWriter({"get", cfgPath(), "common/enzh"}));
    EXPECT_EQ(std::string(c.value) + "\n", runWriter({"get", cfgPath(), c.key}));
    EXPECT_EQ("0\n", runWriter({"get", cfgPath(), "common/status_bar_display"}));
}

// AnotherKey keeps the module's 2 and leaves it unsaved. TheSameKey takes the outside 3 as the
// later choice and drops the pending change. TheSameValue finds 2 already on disk, so nothing is
// left to save.
INSTANTIATE_TEST_SUITE_P(
    Cases, KestimeCfgOutsideEdit,
    ::testing::Values(OutsideEditCase{"AnotherKey", "phonetic/fuzzy_syllables", "000000001", 2, true},
                      OutsideEditCase{"TheSameKey", "common/enzh", "3", 3, false},
                      OutsideEditCase{"TheSameValue", "common/enzh", "2", 2, false}),
    [](const ::testing::TestParamInfo<OutsideEditCase>& info) { return info.param.name; });

// ---- writes held while the user files wait for their repair ----

// Before the repair has run the file is not read: the defaults stand, and a
// status change made then is not written. Once the file may be read, the
// change stands over it as the later choice (unless the file holds it
// already), and it is written once writes are let go.
TEST_F(KestimeCfgTest, AChangeMadeBeforeTheFirstLoadStandsOverTheFile) {
    // The flow is: hold writes, load defaults only, make changes (refused and kept pending), then
    // load the file with the changes laid over it, and finally release and save.
    if (ranInAProcessOfItsOwn()) return;
    writeFile(getCfgPath(), "[common]\nenzh=1\ninput_mode=2\nstatus_bar_display=0\n");
    const std::string before = readFile(cfgPath());
    KestimeCfg& cfg = KestimeCfg::instance();
    cfg.holdWrites(true);
    cfg.loadDefaults();
    EXPECT_EQ(1, cfg.input_mode());
    EXPECT_EQ(1, cfg.status_bar_display());
    // Each setter returns -1 while writes are held, yet the value is kept to be laid over the file
    // at the next load.
    EXPECT_EQ(-1, cfg.enzh(2));
    EXPECT_EQ(-1, cfg.input_mode(2));
    EXPECT_EQ(before, readFile(cfgPath())) << "written before the repair ran";

    // enzh is 1 in the file but 2 is pending, so 2 stands. input_mode already holds 2 in the file.
    // status_bar_display has no pending change, so the file's 0 is read.
    EXPECT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    EXPECT_EQ(2, cfg.enzh()) << "the change made before is the later choice";
    EXPECT_EQ(2, cfg.input_mode());
    EXPECT_EQ(0, cfg.status_bar_display()) << "the file's own values are read";
    // Loading does not release the hold, so saveUnsaved is still refused.
    EXPECT_EQ(-1, cfg.saveUnsaved());
    EXPECT_EQ(before, readFile(cfgPath())) << "written while held";

    cfg.holdWrites(false);
    EXPECT_EQ(0, cfg.saveUnsaved());
    EXPECT_FALSE(cfg.hasUnsavedChanges());
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/enzh"}));
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/input_mode"}));
    EXPECT_EQ("0\n", runWriter({"get", cfgPath(), "common/status_bar_display"}));
}

// After a repair that failed the account's settings in place are read, and a
// change made then is held; the repair that succeeds later puts the user's
// own file in place, over which the change stands when writes are let go.
TEST_F(KestimeCfgTest, AChangeHeldAfterAFailedRepairStandsOverTheFileARepairPutsInPlace) {
    // The hold begins after a successful load, so the account's file in place is the one read.
    writeFile(getCfgPath(), "[common]\nenzh=1\n");
    KestimeCfg& cfg = KestimeCfg::instance();
    ASSERT_EQ(0, cfg.loadCfg(cfgPath().c_str()));
    cfg.holdWrites(true);
    EXPECT_EQ(-1, cfg.enzh(2));
    EXPECT_EQ("[common]\nenzh=1\n", readFile(cfgPath()));
    cfg.reloadCfg();
    EXPECT_EQ(2, cfg.enzh()) << "an input reset's reload keeps it";

    // The rename replaces the file under the same path, as the repair does with the user's own
    // file.
    const std::string own = tmp_.file("own.ini");
    writeFile(own, "[common]\nenzh=3\ninput_mode=2\n");
    ASSERT_EQ(0, rename(own.c_str(), cfgPath().c_str()));
    cfg.holdWrites(false);
    // The pending enzh=2 is written over the file's 3, while input_mode=2 comes from the file and
    // also reaches memory.
    EXPECT_EQ(0, cfg.saveUnsaved());
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/enzh"}));
    EXPECT_EQ("2\n", runWriter({"get", cfgPath(), "common/input_mode"})) << "the user's own file is kept";
    EXPECT_EQ(2, cfg.input_mode());
}

// Without any load there is no path, so the setter returns -1; the value is still taken in memory,
// as the getter shows.
TEST(KestimeCfgNoLoad, SettersRefuseWithoutLoadedPath) {
    if (ranInAProcessOfItsOwn()) return;
    EXPECT_EQ(-1, KestimeCfg::instance().enzh(2));
    EXPECT_EQ(2, KestimeCfg::instance().enzh());
}

}  // namespace
