// The starts of the programs that read the user files, as built, after a
// logout stopped once it was on record (the account's copies still in use, the
// user's set aside): each finishes it before it reads the settings, so the
// user's files are back with nothing of the swap left, and the settings it
// writes its defaults into are the user's own, also where the user's copy has
// the size and modification time of the account's (what the repair read of
// the account's file is not taken for the file put back).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <ostream>
#include <string>

#include "gui_test_support.h"
#include "swapjournal.h"
#include "test_support.h"
#include "userfileswap.h"

namespace {

struct ProgramCase {
    const char* name;
    const char* path;
    const char* ready;  // written once its settings are read and its defaults written
};

const ProgramCase kPrograms[] = {
    {"inkpad", KESTIME_PROGRAM_INKPAD, "main | inkpad window shown"},
    {"prefcenter", KESTIME_PROGRAM_PREFCENTER, "openMainWindow | window shown"},
    {"firstrun", KESTIME_PROGRAM_FIRSTRUN, "AppConfiguration | settings file"},
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// Of one size: the settings differ in one value only.
const char kOwnSettings[] = "[common]\ninput_mode=1\n";
const char kAccountSettings[] = "[common]\ninput_mode=2\n";
const char kOwnDict[] = "OWN dict";
const char kOwnCustom[] = "OWN custom";

std::string tavrin(const std::string& name) { return guitest::privateHome() + "/.config/tavrin/" + name; }

// The user's files set aside by a login, the account's in use, and the logout
// begun: on record, nothing moved back yet.
void stopLogoutOnRecord() {
    const QString home = QString::fromStdString(guitest::privateHome());
    ASSERT_TRUE(QDir().mkpath(UserFileSwap::folder(home)));
    testsupport::writeFile(tavrin("inputmethod.ini"), kOwnSettings);
    testsupport::writeFile(tavrin("userdict.bin"), kOwnDict);
    testsupport::writeFile(tavrin("usercustom.bin"), kOwnCustom);
    SwapJournal journal = UserFileSwap::plan(home, QDateTime::currentDateTime());
    ASSERT_TRUE(journal.write(home));
    ASSERT_TRUE(UserFileSwap::moveAside(journal, home, QDateTime::currentDateTime()));
    testsupport::writeFile(tavrin("inputmethod.ini"), kAccountSettings);
    testsupport::writeFile(tavrin("userdict.bin"), "ACCOUNT dict");
    testsupport::writeFile(tavrin("usercustom.bin"), "ACCOUNT custom");
    journal.stage = SwapJournal::In;
    ASSERT_TRUE(journal.write(home));
    ASSERT_TRUE(UserFileSwap::prepareLogout(journal, home));
    // Written within one tick of the file clock.
    const struct timespec stamp[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    for (const char* name : {"inputmethod.ini", "inputmethod.ini.bak"})
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, tavrin(name).c_str(), stamp, 0)) << name;
}

class ProgramStart : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramStart, FinishesAStoppedLogoutAndWritesIntoTheUsersSettings) {
    const ProgramCase& p = GetParam();
    stopLogoutOnRecord();
    if (HasFatalFailure()) return;

    guitest::RunningProgram program(p.path);
    ASSERT_TRUE(program.waitForOutput(p.ready)) << program.output();
    program.stop();

    EXPECT_FALSE(testsupport::fileExists(tavrin("account-swap.journal"))) << program.output();
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), kOwnDict);
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), kOwnCustom);
    EXPECT_FALSE(testsupport::fileExists(tavrin("inputmethod.ini.bak")));
    const std::string settings = testsupport::readFile(tavrin("inputmethod.ini"));
    EXPECT_NE(settings.find("input_mode=1\n"), std::string::npos) << settings;
    // The program did write into them: its defaults of the keys they lack.
    EXPECT_NE(settings.find("preliminary_word_num=5\n"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStart, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
