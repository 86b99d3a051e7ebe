// AppConfiguration against the real QSettings: defaults written for missing
// keys only, typed values, the file's location, reload and the cell-dictionary group.
#include "appconfiguration.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appcommon_test_env.h"
#include "file_size_limit.h"
#include "full_disk.h"
#include "settingsfilekeeper.h"
#include "unreadableini.h"

// The handwriting panel's build runs the same cases under names of its own.
#ifdef EXPECT_AUTO_SYNC
#define ConfigTest InkpadConfigTest
#define ConfigPath InkpadConfigPath
#define ConfigSeedTest InkpadConfigSeedTest
#define ConfigValueTest InkpadConfigValueTest
#define ConfigFullDiskTest InkpadConfigFullDiskTest
#define ConfigUnchangedTest InkpadConfigUnchangedTest
#endif

using appcommontest::MessageCapture;
using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// The defaults as the module's reader expects them, kept apart from the code's own table.
std::vector<std::pair<QString, QVariant>> expectedDefaults() {
    // The order of these rows matters. FreshFileGetsEveryDefaultInTableOrder compares the logged
    // insertions against it, so each row must sit where the configuration inserts it. Switches are
    // QVariant bools and everything else is text, matching what m_configMap holds after a fresh
    // start.
    std::vector<std::pair<QString, QVariant>> rows = {
        {"common/input_mode", "1"},
        {"common/preliminary_word_num", "5"},
        {"common/status_bar_display", "1"},
        {"common/oneself_mode", "0"},
        {"common/conflict_name",
         "sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog"},
        {"celldict/auto_update_celldict", false},
        {"five_stroke/five_stroke_enter_function", "1"},
        {"five_stroke/five_stroke_habit_decklink", "1"},
        {"five_stroke/five_stroke_habit_remind", "1"},
        {"five_stroke/input_style", "2"},
        {"phonetic/double_phonetic_plan", "1"},
        {"phonetic/full_phonetic_initials", "0"},
        {"phonetic/fuzzy_syllables", "000000000"},
        {"phonetic/phonetic_habit", "1"},
        {"shortcut/chinese_english_exchange", "1"},
        {"shortcut/exchange_handle", "1"},
        {"shortcut/page_turning_shortcut", "111"},
        {"shortcut/speech_shortcut_enable", true},
        {"shortcut/speech_shortcut_value", "Ctrl+Alt+Z"},
        {"shortcut/input_engine_enable", true},
        {"shortcut/input_engine_value", "Ctrl+Alt+X"},
        {"shortcut/chinese_english_punctuation_enable", true},
        {"shortcut/chinese_english_punctuation_value", "Ctrl+Alt+C"},
        {"shortcut/simplified_traditional_enable", true},
        {"shortcut/simplified_traditional_value", "Ctrl+Alt+M"},
        {"shortcut/full_half_angle_enable", true},
        {"shortcut/full_half_angle_value", "Ctrl+Alt+N"},
        {"speech/speech_language", "1"},
        {"speech/speech_operate_style", "1"},
        {"user_info/upload_data_userdict", true},
        {"user_info/upload_data_defined", true},
        {"user_info/upload_data_config", true},
        {"user_info/download_data_userdict", true},
        {"user_info/download_data_defined", true},
        {"user_info/download_data_config", true},
        {"user_info/upload_last_time", QString("")},
        {"user_info/download_last_time", QString("")},
        {"handwriting/paint_color", "1"},
        {"handwriting/paint_width", "0"},
        {"handwriting/pen_lifting_screen_enable", false},
        {"handwriting/pen_lifting_screen_time", "2"},
    };
#ifdef EXPECT_AUTO_SYNC
    // begin() + 29 lands after speech/speech_operate_style (index 28), so the auto-sync row
    // becomes the first key of user_info, ahead of upload_data_userdict.
    rows.insert(rows.begin() + 29, {"user_info/auto_sync_userdict_enable", false});
#endif
    return rows;
}

// This equals the size of the list above: 41 rows, or 42 with the inserted auto-sync row. The
// fresh-file test asserts the list's size against this number, so a row added without changing the
// count fails there.
constexpr size_t kExpectedCount =
#ifdef EXPECT_AUTO_SYNC
    42;
#else
    41;
#endif

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A private home whose settings folder QSettings will resolve to.
class ConfigTest : public ::testing::Test {
protected:
    TempDir home_;
    // Members are built in the order declared. home_ exists before its path is read here, and with
    // XDG_CONFIG_HOME unset QSettings resolves to "<home>/.config".
    ScopedEnv homeEnv_{"HOME", home_.path().c_str()};
    ScopedEnv xdgEnv_{"XDG_CONFIG_HOME", nullptr};

    // Runs before each test, so a later test in the same process points QSettings at its own home
    // rather than the home of the test that ran first.
    void SetUp() override { appcommontest::settingsFollowTheEnvironment(); }

    std::string configDir() const { return home_.path() + "/.config/tavrin"; }
    std::string iniPath() const { return configDir() + "/inputmethod.ini"; }
    std::string refPath() const { return home_.file("reference.ini"); }

    void seed(const std::string& content) {
        QDir().mkpath(qs(configDir()));
        testsupport::writeFile(iniPath(), content);
    }
    // What real QSettings makes of the seed plus the missing defaults.
    std::string referenceFor(const std::string& seedContent) {
        // An empty seed writes no file, so the reference holds the defaults alone. The inner scope
        // destroys the QSettings, which syncs it to the file before the file is read back.
        if (!seedContent.empty()) testsupport::writeFile(refPath(), seedContent);
        {
            QSettings ref(qs(refPath()), QSettings::IniFormat);
            for (const auto& row : expectedDefaults()) {
                if (!ref.contains(row.first)) ref.setValue(row.first, row.second);
            }
        }
        return testsupport::readFile(refPath());
    }
};

// Takes the key from each insertion log line, cut at the first space. For example, "not found
// key=common/x from ini, insert new value=y" gives "common/x".
QStringList insertedKeys(const QStringList& lines) {
    QStringList keys;
    const QString head = "not found key=";
    for (const QString& line : lines) {
        if (!line.startsWith(head)) continue;
        keys.append(line.mid(head.size()).section(' ', 0, 0));
    }
    return keys;
}

TEST_F(ConfigTest, FileLivesInTavrinFolderUnderHome) {
    AppConfiguration config;
    EXPECT_EQ(config.m_settings->fileName(), qs(iniPath()));
    EXPECT_TRUE(testsupport::fileExists(iniPath()));
}

// A plain test, not the fixture: both variables are set first, and settingsFollowTheEnvironment is
// called after them so QSettings takes the XDG folder over HOME.
TEST(ConfigPath, XdgConfigHomeTakesPrecedence) {
    TempDir home;
    TempDir xdg;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg.path().c_str());
    appcommontest::settingsFollowTheEnvironment();
    AppConfiguration config;
    EXPECT_EQ(config.m_settings->fileName(), qs(xdg.path() + "/tavrin/inputmethod.ini"));
    EXPECT_TRUE(testsupport::fileExists(xdg.path() + "/tavrin/inputmethod.ini"));
}

TEST_F(ConfigTest, FreshFileGetsEveryDefaultInTableOrder) {
    // The capture starts before the configuration is built, so the insertion lines its constructor
    // logs are recorded.
    MessageCapture capture;
    AppConfiguration config;

    QStringList expectedOrder;
    for (const auto& row : expectedDefaults()) expectedOrder.append(row.first);
    ASSERT_EQ(expectedOrder.size(), int(kExpectedCount));
    EXPECT_EQ(insertedKeys(MessageCapture::lines()), expectedOrder);

    // The file must equal, byte for byte, what plain QSettings writes for the same defaults.
    EXPECT_EQ(testsupport::readFile(iniPath()), referenceFor(""));
    ASSERT_EQ(config.m_configMap.size(), int(kExpectedCount));
    for (const auto& row : expectedDefaults()) {
        EXPECT_EQ(config.m_configMap.value(row.first), row.second) << row.first.toStdString();
    }
}

TEST_F(ConfigTest, FreshFileHasTheFormTheModuleReads) {
    AppConfiguration config;
    const std::string text = testsupport::readFile(iniPath());
    // These are the literal INI forms: the semicolon list quoted, switches as true/false, an empty
    // text as nothing after '=', and the digit string unquoted.
    const char* lines[] = {
        "[common]\n",
        "conflict_name=\"sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog\"\n",
        "input_mode=1\n",
        "speech_shortcut_enable=true\n",
        "auto_update_celldict=false\n",
        "upload_last_time=\n",
        "fuzzy_syllables=000000000\n",
    };
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
#ifdef EXPECT_AUTO_SYNC
    EXPECT_NE(text.find("auto_sync_userdict_enable=false\n"), std::string::npos);
#else
    EXPECT_EQ(text.find("auto_sync_userdict_enable"), std::string::npos);
#endif
}

// Existing values stay whatever they hold; only missing keys are added.
struct SeedCase {
    const char* name;
    const char* content;
    std::vector<std::pair<const char*, QVariant>> kept;
};

// gtest prints each case by its name in failure messages instead of as a byte dump.
void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class ConfigSeedTest : public ConfigTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(ConfigSeedTest, KeepsExistingValuesAndAddsMissingOnes) {
    const SeedCase& c = GetParam();
    seed(c.content);
    // The reference is built from the same seed before the configuration opens the file, so both
    // start from identical content.
    const std::string reference = referenceFor(c.content);

    AppConfiguration config;

    EXPECT_EQ(testsupport::readFile(iniPath()), reference);
    for (const auto& kept : c.kept) {
        EXPECT_EQ(config.m_configMap.value(kept.first), kept.second) << kept.first;
    }
    // A default the seed lacks arrives in the map as a bool, unlike the seeded values, which stay
    // text.
    EXPECT_EQ(config.m_configMap.value("shortcut/speech_shortcut_enable"), QVariant(true));
}

// "maybe" stays text for a key whose default is a switch. "12,name" is quoted in the file, so it
// reads back as one text, not a list. Qt's \x escapes read back as the characters written beside
// them.
const SeedCase kSeedCases[] = {
    {"PlanKeptMissingSwitchAdded",
     "[phonetic]\ndouble_phonetic_plan=4\n",
     {{"phonetic/double_phonetic_plan", QString("4")}}},
    {"OddValuesAndTypesKept",
     "[common]\ninput_mode=abc\n[celldict]\nauto_update_celldict=maybe\n"
     "[shortcut]\nspeech_shortcut_value=\n",
     {{"common/input_mode", QString("abc")},
      {"celldict/auto_update_celldict", QString("maybe")},
      {"shortcut/speech_shortcut_value", QString("")}}},
    {"ForeignGroupsKept",
     "[celldict_set]\n100=\"12,name\"\n[other]\nx=1\n",
     {{"celldict_set/100", QString("12,name")}, {"other/x", QString("1")}}},
    {"NonAsciiKept",
     "[common]\nconflict_name=\\x4e2d\\x6587\n",
     {{"common/conflict_name", QString::fromUtf8("中文")}}},
};

INSTANTIATE_TEST_SUITE_P(Seeds, ConfigSeedTest, ::testing::ValuesIn(kSeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The copies the configuration sets aside of a file it could not fully parse, named
// "inputmethod.ini.unreadable-" plus a suffix.
QStringList unreadableCopies(const std::string& folder) {
    return QDir(qs(folder)).entryList(QStringList{"inputmethod.ini.unreadable-*"}, QDir::Files);
}

TEST_F(ConfigTest, ReadableFileLeavesNoCopy) {
    seed("[phonetic]\ndouble_phonetic_plan=4\n");
    AppConfiguration config;
    config.writeConfigurationByNode("common/input_mode", QString("3"));
    config.reload();
    EXPECT_TRUE(unreadableCopies(configDir()).isEmpty());
}

// Qt rewrites a partly unreadable file from what it parsed; the original must survive.
TEST_F(ConfigTest, UnreadableFileIsKeptBesideTheRewrittenOne) {
    // A line without '=' and an unclosed section header make the parse partial, while the comment
    // and input_mode=3 are still ordinary INI content.
    const std::string broken = "; mine\n[common]\njunk line\ninput_mode=3\n[broken\nz=1\n";
    seed(broken);
    AppConfiguration config;
    const QStringList copies = unreadableCopies(configDir());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(testsupport::readFile(configDir() + "/" + copies.first().toStdString()), broken);
    EXPECT_EQ(config.m_configMap.value("common/input_mode"), QVariant(QString("3")));
    EXPECT_EQ(config.m_configMap.value("phonetic/fuzzy_syllables"), QVariant(QString("000000000")));
    // The rewritten file keeps input_mode=3 alongside the new oneself_mode, as the reader below
    // checks.
    EXPECT_EQ(config.writeConfigurationByNode("common/oneself_mode", QString("1")), 0);
    QSettings reader(qs(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(reader.value("common/oneself_mode").toString(), QString("1"));
    EXPECT_EQ(reader.value("common/input_mode").toString(), QString("3"));
}

TEST_F(ConfigTest, UnreadableFileFromAnotherWriterIsKeptBeforeWriting) {
    AppConfiguration config;
    // The file is broken only after the configuration has opened it, so the copy must be taken
    // when the next write comes, before Qt overwrites the file.
    const std::string broken = "[common]\nno equals here at all\ninput_mode=4\n";
    testsupport::writeFile(iniPath(), broken);
    EXPECT_EQ(config.writeConfigurationByNode("common/oneself_mode", QString("1")), 0);
    const QStringList copies = unreadableCopies(configDir());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(testsupport::readFile(configDir() + "/" + copies.first().toStdString()), broken);
}

TEST_F(ConfigTest, CompleteFileIsNotRewritten) {
    { AppConfiguration first; }
    const std::string before = testsupport::readFile(iniPath());
    MessageCapture capture;
    AppConfiguration second;
    EXPECT_TRUE(insertedKeys(MessageCapture::lines()).isEmpty());
    EXPECT_EQ(testsupport::readFile(iniPath()), before);
}

// Typed values: what the file holds, and what a separate reader gets back.
struct ValueCase {
    const char* name;
    const char* key;
    QVariant value;
    const char* fileLine;
    QVariant readBack;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ConfigValueTest : public ConfigTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConfigValueTest, WritesAtOnceAndReadsBack) {
    const ValueCase& c = GetParam();
    AppConfiguration config;
    EXPECT_EQ(config.writeConfigurationByNode(c.key, c.value), 0);
    // The map keeps the value with its own type, while the file and any new reader give it back as
    // text. For example, 7 is written as "7" and read back as QString("7").
    EXPECT_EQ(config.m_configMap.value(c.key), c.value);

    const std::string text = testsupport::readFile(iniPath());
    EXPECT_NE(text.find(c.fileLine), std::string::npos) << text;
    QSettings reader(qs(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(reader.value(c.key), c.readBack);

    // A fresh configuration reads from the disk, so it sees the text form, not the type held by
    // the first configuration.
    AppConfiguration another;
    EXPECT_EQ(another.m_configMap.value(c.key), c.readBack);
}

// Values containing ';', ',', '=' or a leading blank are quoted. Line breaks are escaped so they
// cannot start a new line or section. A key like "[x]" is percent-encoded so it is not taken for a
// section header.
const ValueCase kValueCases[] = {
    {"PlainText", "common/input_mode", QString("2"), "\ninput_mode=2\n", QString("2")},
    {"BoolTrue", "shortcut/speech_shortcut_enable", false, "\nspeech_shortcut_enable=false\n",
     QString("false")},
    {"Number", "phonetic/double_phonetic_plan", 7, "\ndouble_phonetic_plan=7\n", QString("7")},
    {"Semicolons", "common/conflict_name", QString("a;b"), "\nconflict_name=\"a;b\"\n", QString("a;b")},
    {"Comma", "celldict_set/7", QString("10,name"), "\n7=\"10,name\"\n", QString("10,name")},
    {"EqualsSign", "other/k", QString("a=b"), "\nk=\"a=b\"\n", QString("a=b")},
    {"LeadingBlank", "other/k", QString(" x"), "\nk=\" x\"\n", QString(" x")},
    {"Empty", "user_info/upload_last_time", QString(""), "\nupload_last_time=\n", QString("")},
    {"NonAscii", "other/k", QString::fromUtf8("中"), "\nk=\\x4e2d\n", QString::fromUtf8("中")},
    {"LineBreakEscaped", "other/k", QString("a\nb\r[x]"), "\nk=a\\nb\\r[x]\n", QString("a\nb\r[x]")},
    {"SectionLikeKey", "other/[x]", QString("1"), "\n%5Bx%5D=1\n", QString("1")},
    {"NewGroup", "brand_new/key", QString("v"), "[brand_new]\nkey=v\n", QString("v")},
};

INSTANTIATE_TEST_SUITE_P(Values, ConfigValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, WriteLogsFoundOrNotFound) {
    AppConfiguration config;
    MessageCapture capture;
    config.writeConfigurationByNode("common/input_mode", QString("2"));
    config.writeConfigurationByNode("common/brand_new", QString("x"));
    const QStringList& lines = MessageCapture::lines();
    EXPECT_TRUE(lines.contains("found key=common/input_mode from ini, update new value=2"))
        << lines.join("|").toStdString();
    EXPECT_TRUE(lines.contains("not found key=common/brand_new from ini, insert new value=x"));
}

TEST_F(ConfigTest, EmptyKeyIsRefusedAndFileUntouched) {
    AppConfiguration config;
    const std::string before = testsupport::readFile(iniPath());
    // An empty key is refused with -1 before anything reaches the map or the file.
    EXPECT_EQ(config.writeConfigurationByNode("", QString("x")), -1);
    EXPECT_FALSE(config.m_configMap.contains(""));
    EXPECT_EQ(testsupport::readFile(iniPath()), before);
}

TEST_F(ConfigTest, ValueReadForMissingKeyIsWrittenAsEmptyText) {
    AppConfiguration config;
    // operator[] adds an invalid QVariant for a missing key, in the map only. Writing that value
    // must give an empty text, not Qt's "@Invalid()" form.
    const QVariant missing = config.m_configMap["common/nowhere"];
    EXPECT_EQ(missing.toString(), QString());
    EXPECT_EQ(missing.toInt(), 0);
    EXPECT_FALSE(testsupport::readFile(iniPath()).find("nowhere") != std::string::npos);

    EXPECT_EQ(config.writeConfigurationByNode("common/nowhere", missing), 0);
    const std::string text = testsupport::readFile(iniPath());
    EXPECT_NE(text.find("\nnowhere=\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("@Invalid"), std::string::npos);
}

TEST_F(ConfigTest, UnwritableFolderReportsFailureAndKeepsTheFilesValue) {
    QDir().mkpath(qs(home_.path() + "/.config"));
    // A plain file where the settings folder should be makes every save fail. The failures of the
    // constructor's defaults happen before the connect below, so they are not counted.
    testsupport::writeFile(configDir(), "not a folder");  // the settings folder cannot be made
    AppConfiguration config;
    // A default that could not be written is still what every reader takes for the key.
    EXPECT_EQ(config.m_configMap.value("common/input_mode"), QVariant(QString("1")));
    QStringList failures;
    QObject::connect(&config, &AppConfiguration::saveFailed,
                     [&failures](QString file, QString reason) { failures << file << reason; });
    EXPECT_EQ(config.writeConfigurationByNode("common/input_mode", QString("2")), -1);
    // After the refused write the map still holds the default, and the settings object does not
    // keep the change as pending.
    EXPECT_EQ(config.m_configMap.value("common/input_mode"), QVariant(QString("1")));
    EXPECT_FALSE(config.m_settings->contains("common/input_mode"));
    EXPECT_EQ(config.writeConfigurationByNode("common/nowhere", QString("x")), -1);
    EXPECT_FALSE(config.m_configMap.contains("common/nowhere"));
    // Two failed writes each emit saveFailed once, and each emission adds the file and the reason:
    // four entries in all.
    ASSERT_EQ(failures.size(), 4);
    EXPECT_EQ(failures[0], config.m_settings->fileName());
    EXPECT_FALSE(failures[1].isEmpty());
    EXPECT_EQ(testsupport::readFile(configDir()), "not a folder");
}

// Qt keeps a failed change pending, and its error for every later write; the
// next write that succeeds says so and carries only its own change.
TEST_F(ConfigTest, WriteAfterAFailedOneIsItsOwn) {
    AppConfiguration config;
    const std::string before = testsupport::readFile(iniPath());
    int failures = 0;
    QObject::connect(&config, &AppConfiguration::saveFailed, [&failures] { ++failures; });
    {
        // The size limit applies only inside this scope. Leaving the scope lifts it before the
        // following write.
        testsupport::FileSizeLimit full;
        EXPECT_EQ(config.writeConfigurationByNode("common/input_mode", QString("2")), -1);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(testsupport::readFile(iniPath()), before);
    EXPECT_EQ(config.m_configMap.value("common/input_mode"), QVariant(QString("1")));
    EXPECT_EQ(config.writeConfigurationByNode("common/oneself_mode", QString("1")), 0);
    EXPECT_EQ(failures, 1);
    QSettings reader(qs(iniPath()), QSettings::IniFormat);
    // input_mode is still "1" on the disk, so the failed "2" was not carried into the later
    // successful save.
    EXPECT_EQ(reader.value("common/input_mode"), QVariant(QString("1")));
    EXPECT_EQ(reader.value("common/oneself_mode"), QVariant(QString("1")));
}

// A write of what the file holds already changes nothing: it is not made,
// so a full disk cannot fail it and no failure is told. What counts is the
// file on the disk now: a value another program wrote since is the file's,
// and writing back what this object held before is a change.
struct UnchangedCase {
    const char* name;
    QVector<QPair<QString, QVariant>> values;
    const char* otherWriter;  // a key another program sets to "9" first, or null
    bool unchanged;
};

void PrintTo(const UnchangedCase& c, std::ostream* os) { *os << c.name; }

class ConfigUnchangedTest : public ConfigTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(ConfigUnchangedTest, IsNotWrittenAndCannotFail) {
    const UnchangedCase& c = GetParam();
    AppConfiguration config;
    if (c.otherWriter) {
        QSettings other(qs(iniPath()), QSettings::IniFormat);
        other.setValue(c.otherWriter, "9");
    }
    const std::string before = testsupport::readFile(iniPath());
    int failures = 0;
    QObject::connect(&config, &AppConfiguration::saveFailed, [&failures] { ++failures; });
    int rc = 0;
    {
        // A tmpfs with no free bytes is mounted over the folder, so any real save would fail. A 0
        // return with no failure signal therefore shows nothing was written.
        testsupport::FullDisk disk(configDir(), 0);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        rc = config.writeConfigurationByNodes(c.values);
        EXPECT_EQ(testsupport::readFile(iniPath()), before);
    }
    EXPECT_EQ(rc, c.unchanged ? 0 : -1);
    EXPECT_EQ(failures, c.unchanged ? 0 : 1);
    EXPECT_EQ(testsupport::readFile(iniPath()), before);
    if (c.unchanged) {
        for (const auto& entry : c.values) EXPECT_EQ(config.m_configMap.value(entry.first), entry.second);
    }
}

// A whole number 1 matches the file's "1" as text. MissingKey is a change because the file lacks
// the key. In SameAsHeldBeforeAnotherProgramWrote the map still holds "1", but the file holds "9",
// so writing "1" changes the file.
const UnchangedCase kUnchangedCases[] = {
    {"SameText", {{"common/input_mode", QString("1")}}, nullptr, true},
    {"SameBool", {{"shortcut/speech_shortcut_enable", true}}, nullptr, true},
    {"SameNumber", {{"phonetic/double_phonetic_plan", 1}}, nullptr, true},
    {"SameQuotedText",
     {{"common/conflict_name",
       QString("sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog")}},
     nullptr,
     true},
    {"SameSeveral",
     {{"common/input_mode", QString("1")}, {"common/oneself_mode", QString("0")}},
     nullptr,
     true},
    {"OneOfSeveralChanged",
     {{"common/input_mode", QString("1")}, {"common/oneself_mode", QString("1")}},
     nullptr,
     false},
    {"SameAsAnotherProgramWrote", {{"common/input_mode", QString("9")}}, "common/input_mode", true},
    {"SameAsHeldBeforeAnotherProgramWrote",
     {{"common/input_mode", QString("1")}},
     "common/input_mode",
     false},
    {"MissingKey", {{"common/nowhere", QString("")}}, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Values, ConfigUnchangedTest, ::testing::ValuesIn(kUnchangedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A save on a nearly full disk: Qt's small lock file still fits, but its
// temporary copy cannot be written whole, and Qt renames it over the file all
// the same. The file stays byte for byte as it was, and the save says so.
struct FullDiskCase {
    const char* name;
    rlim_t sizeLimit;  // 0: a real tmpfs with `room` bytes free instead
    std::function<int(AppConfiguration&)> save;
    unsigned long room = 4096;  // one page: Qt's lock file fits, its copy does not
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class ConfigFullDiskTest : public ConfigTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(ConfigFullDiskTest, SaveCutShortLeavesTheFileAndSaysSo) {
    const FullDiskCase& c = GetParam();
    AppConfiguration config;
    const std::string before = testsupport::readFile(iniPath());
    // Over 1000 bytes, so a 700-byte size limit cuts Qt's copy part way instead of leaving it
    // empty.
    ASSERT_GT(before.size(), 1000u);
    QStringList failures;
    QObject::connect(&config, &AppConfiguration::saveFailed,
                     [&failures](QString file, QString reason) { failures << file << reason; });
    MessageCapture capture;
    int rc = 0;
    if (c.sizeLimit == 0) {
        testsupport::FullDisk disk(configDir(), c.room);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        rc = c.save(config);
        EXPECT_EQ(testsupport::readFile(iniPath()), before);
    } else {
        testsupport::FileSizeLimit full(c.sizeLimit);
        rc = c.save(config);
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(testsupport::readFile(iniPath()), before);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0], config.m_settings->fileName());
    // A cut file is logged only when Qt got as far as renaming its copy into place. With room 0
    // even the lock file cannot be made, the save fails before any rename, and nothing is logged.
    EXPECT_EQ(MessageCapture::count("cut short by a save"), c.sizeLimit != 0 || c.room != 0 ? 1 : 0);
    EXPECT_EQ(config.m_configMap.value("common/input_mode"), QVariant(QString("1")));
    QDir folder(qs(configDir()));
    // No kept second name may remain, whether it was renamed back over the file or removed when
    // the keeper ended.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).filter(".kept-"), QStringList());

    // With room again, the next change is written, and only that one.
    EXPECT_EQ(config.writeConfigurationByNode("common/oneself_mode", QString("1")), 0);
    QSettings reader(qs(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(reader.value("common/input_mode"), QVariant(QString("1")));
    EXPECT_EQ(reader.value("common/oneself_mode"), QVariant(QString("1")));
    // The cell-dictionary group from the failed save is not carried into this save.
    EXPECT_FALSE(reader.childGroups().contains("celldict_set"));
}

int writeKey(AppConfiguration& config) { return config.writeConfigurationByNode("common/input_mode", "2"); }

int writeCellDict(AppConfiguration& config) {
    QMap<QString, QVariant> dicts{{"9001", QString::fromUtf8("120,词库")}};
    config.setCellDicts(dicts, false);
    // The result is read from the settings object after the call: -1 when the group is missing
    // from it.
    return config.m_settings->childGroups().contains("celldict_set") ? 0 : -1;
}

// A group written by its owner through the settings object, as the installed
// cloud dictionaries are.
int writeGroup(AppConfiguration& config) {
    // An owner's write in the configuration's order: prepareSave, then setValue, then
    // syncSettings, whose return value is the case's result.
    config.prepareSave();
    config.m_settings->setValue("celldict_set/9001", QString::fromUtf8("120,词库"));
    return config.syncSettings("writeGroup");
}

// room keeps its default of 4096 except in the NoRoom cases, which pass 0. A sizeLimit of 700 uses
// the process's file size limit instead of a tmpfs.
const FullDiskCase kFullDiskCases[] = {
    {"OnePageFreeKey", 0, writeKey},
    {"OnePageFreeCellDicts", 0, writeCellDict},
    {"OnePageFreeGroup", 0, writeGroup},
    // Not even Qt's lock file fits: the save is refused, the file untouched.
    {"NoRoomKey", 0, writeKey, 0},
    {"NoRoomCellDicts", 0, writeCellDict, 0},
    {"NoRoomGroup", 0, writeGroup, 0},
    // Writes beyond the limit stop part way: the copy is cut, not empty.
    {"CutPartWayKey", 700, writeKey},
    {"CutPartWayCellDicts", 700, writeCellDict},
};

INSTANTIATE_TEST_SUITE_P(Disks, ConfigFullDiskTest, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two saves of one size within one tick of the file clock leave files that
// differ in neither size nor time: the second is judged by what the file
// holds now, not by what was read back after the first, and stays.
TEST_F(ConfigTest, ASaveOfTheSizeAndTimeOfTheLastIsJudgedByTheFile) {
    AppConfiguration config;
    QSettings* settings = config.m_settings;
    struct stat first {};
    // Both values are one character long, so the two files have the same size. The second pass
    // also sets the file's times back to those of the first save, and wholeOnDisk must still read
    // the new file and accept it.
    for (const char* value : {"1", "2"}) {
        appcommon::SettingsFileKeeper keeper(settings->fileName());
        settings->setValue("common/input_mode", value);
        settings->sync();
        if (*value == '1') {
            ASSERT_EQ(::stat(iniPath().c_str(), &first), 0);
        } else {
            const struct timespec times[2] = {first.st_atim, first.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, iniPath().c_str(), times, 0), 0);
        }
        EXPECT_TRUE(keeper.wholeOnDisk(settings)) << "save of " << value;
    }
    QSettings reader(qs(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(reader.value("common/input_mode").toString(), QString("2"));
}

TEST_F(ConfigTest, OtherWritersAreSeenOnlyAfterReload) {
    AppConfiguration config;
    {
        // Another program: a different size guarantees the change is noticed.
        QSettings other(qs(iniPath()), QSettings::IniFormat);
        other.setValue("common/input_mode", "22");
        other.remove("phonetic/fuzzy_syllables");
    }
    // The map reflects the file only at construction and at reload, so the other program's "22" is
    // not seen yet.
    EXPECT_EQ(config.m_configMap.value("common/input_mode"), QVariant(QString("1")));

    config.reload();
    EXPECT_EQ(config.m_configMap.value("common/input_mode"), QVariant(QString("22")));
    // A removed key gets its default back.
    EXPECT_EQ(config.m_configMap.value("phonetic/fuzzy_syllables"), QVariant(QString("000000000")));
    QSettings reader(qs(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(reader.value("phonetic/fuzzy_syllables"), QVariant(QString("000000000")));
}

// The saves of the settings file while `act` runs: each lands as a rename
// onto its name. (The lock file each one creates comes between two renames,
// which the kernel would otherwise report as one.)
int savesDuring(const std::string& folder, const std::function<void()>& act) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // -1 when inotify cannot be set up, which fails any test expecting a count. IN_CREATE is
    // watched so the lock file's creation separates one rename from the next.
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CREATE) < 0) return -1;
    act();
    int saves = 0;
    alignas(struct inotify_event) char buffer[64 * 1024];
    // The watch is non-blocking: once the events queued while `act` ran are drained, read returns
    // -1 and the loop ends.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(at);
            if ((event->mask & IN_MOVED_TO) && event->len && std::string(event->name) == "inputmethod.ini")
                ++saves;
            // Each event is a fixed header followed by `len` bytes of name, so the next event
            // starts right after both.
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    ::close(watch);
    return saves;
}

// Each save takes the lock, writes and syncs the file: the defaults the file
// lacks go in together, at the start and at a reload.
TEST_F(ConfigTest, MissingDefaultsAreWrittenInOneSave) {
    seed("[common]\ninput_mode=3\n");
    std::unique_ptr<AppConfiguration> config;
    // Several defaults are missing from the seed, yet the constructor saves the file only once.
    EXPECT_EQ(savesDuring(configDir(), [&] { config = std::make_unique<AppConfiguration>(); }), 1);
    testsupport::writeFile(iniPath(), "[common]\ninput_mode=4\n");
    EXPECT_EQ(savesDuring(configDir(), [&] { config->reload(); }), 1);
    EXPECT_EQ(config->m_configMap.value("common/input_mode"), QVariant(QString("4")));
    EXPECT_EQ(testsupport::readFile(iniPath()), referenceFor("[common]\ninput_mode=4\n"));
}

// A file another program put in place (a login's or restore's copy) is judged
// as it came: once reloaded it holds the defaults, whatever it held before.
struct ComingFileCase {
    const char* name;
    const char* content;  // null: no file
    bool whole;
};

void PrintTo(const ComingFileCase& c, std::ostream* os) { *os << c.name; }

class ConfigComingFileTest : public ConfigTest, public ::testing::WithParamInterface<ComingFileCase> {};

TEST_P(ConfigComingFileTest, ReloadTellsWhetherItHeldSettings) {
    AppConfiguration config;
    EXPECT_TRUE(config.readWholeAtReload());
    const std::string coming = iniPath() + ".coming";
    if (GetParam().content) {
        testsupport::writeFile(coming, GetParam().content);
        // The rename puts the new file in place whole, under a new inode, as a copy made by
        // another program would arrive.
        ASSERT_EQ(::rename(coming.c_str(), iniPath().c_str()), 0);
    } else {
        ASSERT_EQ(::unlink(iniPath().c_str()), 0);
    }
    config.reload();
    // readWholeAtReload reports the file as it came. An empty file, one with no readable setting,
    // or a missing file gives false, yet after the reload the file on the disk reads whole.
    EXPECT_EQ(config.readWholeAtReload(), GetParam().whole);
    EXPECT_TRUE(appcommon::iniFileReadsWhole(qs(iniPath())));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigComingFileTest,
    ::testing::Values(ComingFileCase{"Settings", "[common]\ninput_mode=2\n", true},
                      ComingFileCase{"Empty", "", false},
                      ComingFileCase{"Unreadable", "\x01\x02 no setting at all\n", false},
                      ComingFileCase{"Gone", nullptr, false}),
    [](const ::testing::TestParamInfo<ComingFileCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, ReloadDropsValuesOnlyCached) {
    AppConfiguration config;
    // Creates the key in the cached map only. Reload rebuilds the map from the file, so the key
    // disappears.
    config.m_configMap["common/nowhere"];
    config.reload();
    EXPECT_FALSE(config.m_configMap.contains("common/nowhere"));
}

TEST_F(ConfigTest, CellDictsAddOrReplaceTheGroup) {
    AppConfiguration config;
    QMap<QString, QVariant> first{{"100", "12,alpha"}, {"20", "3,beta"}};
    config.setCellDicts(first, false);
    QMap<QString, QVariant> second{{"20", "4,gamma"}};
    // With false the group is merged: "100" stays and "20" is replaced by "4,gamma". With true,
    // below, the group is replaced, leaving only "20", while other groups are untouched.
    config.setCellDicts(second, false);
    {
        QSettings reader(qs(iniPath()), QSettings::IniFormat);
        reader.beginGroup("celldict_set");
        EXPECT_EQ(reader.allKeys(), (QStringList{"100", "20"}));
        EXPECT_EQ(reader.value("20").toString(), QString("4,gamma"));
    }
    // The value is quoted in the file because of its comma.
    EXPECT_NE(testsupport::readFile(iniPath()).find("\n100=\"12,alpha\"\n"), std::string::npos);

    config.setCellDicts(second, true);
    QSettings reader(qs(iniPath()), QSettings::IniFormat);
    reader.beginGroup("celldict_set");
    EXPECT_EQ(reader.allKeys(), QStringList{"20"});
    reader.endGroup();
    EXPECT_EQ(reader.value("common/input_mode").toString(), QString("1"));
}

}  // namespace
