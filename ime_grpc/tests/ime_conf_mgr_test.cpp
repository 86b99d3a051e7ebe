// The port file "server.ini" through the real INI parser and file system.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imeconfmgr.h"
#include "test_support.h"

namespace {

// The path every test expects: HOME followed by .config/tavrin/server.ini.
std::string portFile(const testsupport::TempDir& home) { return home.path() + "/.config/tavrin/server.ini"; }

TEST(GetImeCfgPath, UsesHomeAndCreatesTheFolder) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    EXPECT_EQ(getImeCfgPath(), portFile(home));
    EXPECT_TRUE(testsupport::fileExists(home.path() + "/.config/tavrin"));
}

// A port file planted in the working folder is never read: without HOME the
// file lives under the password database's home (this program's private one).
TEST(GetImeCfgPath, UnsetHomeGivesThePasswordDatabasesHome) {
    const std::string pw = testsupport::passwordHome();
    ASSERT_FALSE(pw.empty());
    testsupport::TempDir cwd;
    // A literal folder named ~ under the working folder catches a path that leaves the tilde
    // unexpanded; the file planted there must be neither read nor overwritten.
    ASSERT_EQ(mkdir((cwd.path() + "/~").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((cwd.path() + "/~/.config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((cwd.path() + "/~/.config/tavrin").c_str(), 0700), 0);
    testsupport::writeFile(cwd.path() + "/~/.config/tavrin/server.ini", "[ServerPort]\nport=4444\n");
    testsupport::ScopedCwd inCwd(cwd.path());
    ASSERT_TRUE(inCwd.entered());
    testsupport::ScopedEnv env("HOME", nullptr);
    EXPECT_EQ(getImeCfgPath(), pw + "/.config/tavrin/server.ini");
    // Expects the password database's home to hold no port file yet, so the load reads 0.
    EXPECT_EQ(ImeConfMgr::instance().loadLocalPort(), 0);
    ASSERT_EQ(ImeConfMgr::instance().saveLocalPort(4000), 0);
    EXPECT_EQ(ImeConfMgr::instance().loadLocalPort(), 4000);
    EXPECT_NE(testsupport::readFile(pw + "/.config/tavrin/server.ini").find("port=4000"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(cwd.path() + "/~/.config/tavrin/server.ini"),
              "[ServerPort]\nport=4444\n");
    // The file lives in the real password home, not in a temporary folder, so it is removed to
    // keep the zero read above true on the next run.
    ASSERT_EQ(unlink((pw + "/.config/tavrin/server.ini").c_str()), 0);
}

TEST(ImeConfMgr, NoFileReadsZeroAndSaveCreatesIt) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    // A missing file reads as port 0, the same value that unusable entries give in the
    // parameterised cases below.
    EXPECT_EQ(ImeConfMgr::instance().loadLocalPort(), 0);
    ASSERT_EQ(ImeConfMgr::instance().saveLocalPort(45678), 0);
    EXPECT_EQ(ImeConfMgr::instance().loadLocalPort(), 45678);
    const std::string text = testsupport::readFile(portFile(home));
    EXPECT_NE(text.find("[ServerPort]"), std::string::npos);
    EXPECT_NE(text.find("45678"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(portFile(home).c_str(), &st), 0);
    // Only the owner's read and write bits may be set, 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the port file is the user's alone";
}

TEST(ImeConfMgr, SaveKeepsOtherSectionsAndReplacesThePort) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    // Called to create the folder, which writeFile needs before it can put the file there.
    getImeCfgPath();
    testsupport::writeFile(portFile(home), "[Other]\nkey=value\n[ServerPort]\nport=1111\n");
    ASSERT_EQ(ImeConfMgr::instance().saveLocalPort(2222), 0);
    const std::string text = testsupport::readFile(portFile(home));
    EXPECT_NE(text.find("[Other]"), std::string::npos);
    EXPECT_NE(text.find("key=value"), std::string::npos);
    // The old value must be gone, not kept beside the new one.
    EXPECT_EQ(text.find("1111"), std::string::npos);
    EXPECT_EQ(ImeConfMgr::instance().loadLocalPort(), 2222);
}

TEST(ImeConfMgr, SaveLeavesNoTemporaryFileBehind) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    ASSERT_EQ(ImeConfMgr::instance().saveLocalPort(3333), 0);
    DIR* dir = opendir((home.path() + "/.config/tavrin").c_str());
    ASSERT_NE(dir, nullptr);
    int entries = 0;
    while (dirent* e = readdir(dir)) {
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++entries;
    }
    closedir(dir);
    // Only the port file may remain; a temporary file left behind by saving would make the count
    // two or more.
    EXPECT_EQ(entries, 1);
}

struct StoredCase {
    const char* name;
    const char* fileText;
    int expected;
};

// Lets gtest show a case by its name instead of raw bytes in failure output.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredPort : public ::testing::TestWithParam<StoredCase> {};

// Each case writes its text as the whole port file and checks the parsed port. For example,
// port=123abc reads 123 because the leading digits count, while -5 and 70000 fall outside a port's
// range and read 0.
TEST_P(StoredPort, ReadsLikeACIntegerConversion) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    getImeCfgPath();
    testsupport::writeFile(portFile(home), GetParam().fileText);
    EXPECT_EQ(ImeConfMgr::instance().loadLocalPort(), GetParam().expected);
}

// The last argument names each instance after its case, so a failure shows, for example,
// Cases/StoredPort.ReadsLikeACIntegerConversion/trailingText.
INSTANTIATE_TEST_SUITE_P(Cases, StoredPort,
                         ::testing::Values(StoredCase{"plain", "[ServerPort]\nport=40000\n", 40000},
                                           StoredCase{"letters", "[ServerPort]\nport=abc\n", 0},
                                           StoredCase{"trailingText", "[ServerPort]\nport=123abc\n", 123},
                                           StoredCase{"empty", "[ServerPort]\nport=\n", 0},
                                           StoredCase{"noKey", "[ServerPort]\nother=5\n", 0},
                                           StoredCase{"noSection", "[Other]\nport=5\n", 0},
                                           StoredCase{"negative", "[ServerPort]\nport=-5\n", 0},
                                           StoredCase{"tooLarge", "[ServerPort]\nport=70000\n", 0}),
                         [](const ::testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    int port;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedPort : public ::testing::TestWithParam<RefusedCase> {};

// A port outside 1 to 65535 is refused with -1 and no file is written, so no reader can ever load
// such a port.
TEST_P(RefusedPort, IsNotPublished) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("HOME", home.path().c_str());
    EXPECT_EQ(ImeConfMgr::instance().saveLocalPort(GetParam().port), -1);
    EXPECT_FALSE(testsupport::fileExists(portFile(home)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPort,
                         ::testing::Values(RefusedCase{"zero", 0}, RefusedCase{"negative", -1},
                                           RefusedCase{"tooLarge", 65536}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(ImeConfMgr, UnwritableFolderIsReported) {
    testsupport::TempDir home;
    // HOME below a regular file: the folder cannot exist.
    testsupport::writeFile(home.file("file"), "x");
    testsupport::ScopedEnv env("HOME", home.file("file").c_str());
    // The failed folder creation is reported as -1, the same result a refused port gives.
    EXPECT_EQ(ImeConfMgr::instance().saveLocalPort(4000), -1);
}

}  // namespace
