// The graphical programs' log files are private (0700 folder, 0600 file, also
// when an earlier version left them open to all), and a log line shows the
// user's text as its length unless the decoding log is switched on.
#include "programlog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <ostream>
#include <string>

#include "test_support.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// Returns the permission bits of the path itself, since lstat does not follow a link. It returns 0
// when the path cannot be stat-ed, and no expected mode equals 0.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// One case: how the log's folder and file look before prepareProgramLogFile runs, and whether it
// should then agree to write the log.
struct LogFileCase {
    const char* name;
    bool needsRoot;
    // Builds the starting state from the folder and file paths. A false return stops the test
    // through the ASSERT, so a half-made setup is never tested.
    bool (*prepare)(const std::string& folder, const std::string& file);
    bool prepared;  // the log may be written
};

bool nothing(const std::string&, const std::string&) { return true; }

// chmod follows mkdir because the umask may narrow mkdir's mode. The file is then widened to 0644
// and given an old line, as a log open to all would have.
bool leftOpenByAnEarlierVersion(const std::string& folder, const std::string& file) {
    if (::mkdir(folder.c_str(), 0755) != 0 || ::chmod(folder.c_str(), 0755) != 0) return false;
    testsupport::writeFile(file, "on screen: \"\xe5\x8d\x81\"\n");
    return ::chmod(file.c_str(), 0644) == 0;
}

// chown to another uid needs root, which is why this case has needsRoot set.
bool folderOfAnotherUser(const std::string& folder, const std::string&) {
    return ::mkdir(folder.c_str(), 0755) == 0 && ::chown(folder.c_str(), 65534, 65534) == 0;
}

// The folder is already private, but the log's name is a link, so the prepare step must refuse.
bool fileIsALink(const std::string& folder, const std::string& file) {
    return ::mkdir(folder.c_str(), 0700) == 0 && ::symlink("/dev/null", file.c_str()) == 0;
}

const LogFileCase kLogFileCases[] = {
    {"new log", false, nothing, true},
    {"log left open by an earlier version", false, leftOpenByAnEarlierVersion, true},
    {"folder of another user", true, folderOfAnotherUser, false},
    {"file is a link", false, fileIsALink, false},
};

// Names the case in test listings.
void PrintTo(const LogFileCase& c, std::ostream* os) { *os << c.name; }

class ProgramLogFile : public testing::TestWithParam<LogFileCase> {};

// Only the last folder and the file vary by case; the two folders above are made here. When the
// log is refused, the modes are not checked.
TEST_P(ProgramLogFile, IsPrivateOrNotWritten) {
    const LogFileCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    TempDir root;
    const std::string folder = root.file("cache/tavrin/inkpad");
    const std::string file = folder + "/inkpad.log";
    ASSERT_EQ(0, ::mkdir(root.file("cache").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir(root.file("cache/tavrin").c_str(), 0755));
    ASSERT_TRUE(c.prepare(folder, file)) << c.name;

    EXPECT_EQ(c.prepared, prepareProgramLogFile(QString::fromStdString(file))) << c.name;
    if (!c.prepared) return;
    EXPECT_EQ(0700u, modeOf(folder)) << c.name;
    EXPECT_EQ(0600u, modeOf(file)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramLogFile, testing::ValuesIn(kLogFileCases),
                         [](const testing::TestParamInfo<LogFileCase>& info) {
                             return testsupport::testName(info.param.name);
                         });

// Nothing exists under root, so prepareProgramLogFile must create all three folder levels, and
// each one is checked for 0700.
TEST(ProgramLogFile, MissingFoldersAreMadePrivate) {
    TempDir root;
    const std::string file = root.file("cache/tavrin/firstrun/firstrun.log");
    EXPECT_TRUE(prepareProgramLogFile(QString::fromStdString(file)));
    for (const char* folder : {"cache", "cache/tavrin", "cache/tavrin/firstrun"})
        EXPECT_EQ(0700u, modeOf(root.file(folder))) << folder;
    EXPECT_EQ(0600u, modeOf(file));
}

// QSettings resolves the user's folder once per process: one test sets HOME
// and walks through the settings.
TEST(LoggableText, LengthUnlessTheDecodingLogIsOn) {
    // The rows run in order in one test, so the null row must come first. writeFile only replaces
    // a file, so a null row placed later would still see the previous row's file.
    TempDir home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    // Unsetting XDG_CONFIG_HOME makes the settings resolve under HOME/.config, where the rows
    // write.
    ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
    const QString written = QString::fromUtf8("\xe5\x8d\x81\xe5\x8f\xa3\xe6\x9c\xa8");  // 十口木

    struct Row {
        const char* settings;  // nullptr: no settings file
        QString shown;
    };
    // The shown length counts bytes, not characters: the nine escaped bytes give "<9 bytes>". A
    // file without print_decoding_log, like the last row, shows the length as well.
    const Row rows[] = {
        {nullptr, "<9 bytes>"},
        {"[common]\nprint_decoding_log=false\n", "<9 bytes>"},
        {"[common]\nprint_decoding_log=true\n", written},
        {"[common]\ninput_mode=1\n", "<9 bytes>"},
    };
    ASSERT_EQ(0, ::mkdir(home.file(".config").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir(home.file(".config/tavrin").c_str(), 0700));
    for (const Row& row : rows) {
        if (row.settings) testsupport::writeFile(home.file(".config/tavrin/inputmethod.ini"), row.settings);
        EXPECT_EQ(row.shown, loggableText(written)) << (row.settings ? row.settings : "no settings file");
    }
    EXPECT_EQ("<0 bytes>", loggableText(QString()));
}

}  // namespace
