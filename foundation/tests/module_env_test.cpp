/*
 * Checks the module's environment helpers. set_LD_LIBRARY_PATH must put /usr/lib/kestime in front
 * of the existing list. setChttrans2Default rewrites fcitx-chttrans.config under HOME so that
 * TransEngine reads Native. The result is checked both as exact text and through fcitx's own
 * config parser, loaded from FCITX_CHTTRANS_DESC. ScopedEnv sets HOME or LD_LIBRARY_PATH for one
 * case only.
 */
#include "module_env.h"

#include <fcitx-config/fcitx-config.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

// ---- LD_LIBRARY_PATH ----

struct LibPathCase {
    const char* name;
    const char* before;  // null: unset
    const char* after;
};

void PrintTo(const LibPathCase& c, std::ostream* os) { *os << c.name; }

class LibPathTest : public ::testing::TestWithParam<LibPathCase> {};

// The result always starts with /usr/lib/kestime, keeps the earlier elements in order and drops
// empty ones.
TEST_P(LibPathTest, PrependsOurFolderWithoutEmptyElements) {
    const LibPathCase& c = GetParam();
    ScopedEnv env("LD_LIBRARY_PATH", c.before);
    set_LD_LIBRARY_PATH();
    const char* now = getenv("LD_LIBRARY_PATH");
    ASSERT_NE(nullptr, now);
    EXPECT_STREQ(c.after, now);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibPathTest,
    ::testing::Values(LibPathCase{"Unset", nullptr, "/usr/lib/kestime"},
                      LibPathCase{"Empty", "", "/usr/lib/kestime"},
                      LibPathCase{"One", "/opt/lib", "/usr/lib/kestime:/opt/lib"},
                      LibPathCase{"List", "/opt/lib:/usr/local/lib",
                                  "/usr/lib/kestime:/opt/lib:/usr/local/lib"},
                      LibPathCase{"EmptyElementsDropped", ":/opt/lib::/x:", "/usr/lib/kestime:/opt/lib:/x"}),
    [](const ::testing::TestParamInfo<LibPathCase>& info) { return std::string(info.param.name); });

// Calls are not deduplicated: two calls leave two copies in front.
TEST(LibPath, EachCallPrependsAgain) {
    ScopedEnv env("LD_LIBRARY_PATH", "/opt/lib");
    set_LD_LIBRARY_PATH();
    set_LD_LIBRARY_PATH();
    EXPECT_STREQ("/usr/lib/kestime:/usr/lib/kestime:/opt/lib", getenv("LD_LIBRARY_PATH"));
}

// ---- fcitx's own view of the add-on configuration ----

class FcitxChttrans {
public:
    // If the description file cannot be opened or parsed, desc_ stays null and ok() is false.
    // Tests using fcitx_ assert ok() first.
    FcitxChttrans() {
        FILE* fp = fopen(FCITX_CHTTRANS_DESC, "r");
        desc_ = fp ? FcitxConfigParseConfigFileDescFp(fp) : nullptr;
        if (fp) fclose(fp);
    }
    ~FcitxChttrans() {
        if (desc_) FcitxConfigFreeConfigFileDesc(desc_);
    }
    bool ok() const { return desc_ != nullptr; }

    // The file as fcitx saves it: options at their default are written commented out.
    std::string write(const char* hotkey) {
        FcitxConfigFile* cfile = FcitxConfigParseConfigFileFp(nullptr, desc_);
        if (hotkey) {
            FcitxConfigOption* opt = FcitxConfigFileGetOption(cfile, "TraditionalChinese", "Hotkey");
            free(opt->rawValue);
            opt->rawValue = strdup(hotkey);
        }
        char* buf = nullptr;
        size_t len = 0;
        // open_memstream gathers the saved text in a heap buffer. buf and len are final only after
        // fclose, so the copy comes after it.
        FILE* out = open_memstream(&buf, &len);
        FcitxGenericConfig config;
        config.configFile = cfile;
        FcitxConfigSaveConfigFileFp(out, &config, desc_);
        fclose(out);
        std::string text(buf, len);
        free(buf);
        FcitxConfigFreeConfigFile(cfile);
        return text;
    }

    // What fcitx reads for an option (its default when the file lacks it).
    std::string read(const std::string& path, const char* option) {
        FILE* fp = fopen(path.c_str(), "r");
        FcitxConfigFile* cfile = FcitxConfigParseConfigFileFp(fp, desc_);
        if (fp) fclose(fp);
        FcitxConfigOption* opt = FcitxConfigFileGetOption(cfile, "TraditionalChinese", option);
        // "(none)" when the option is missing or has no raw value.
        std::string value = opt && opt->rawValue ? opt->rawValue : "(none)";
        FcitxConfigFreeConfigFile(cfile);
        return value;
    }

private:
    FcitxConfigFileDesc* desc_;
};

class ChttransTest : public ::testing::Test {
protected:
    // tmp_ is declared before home_, so it exists when its path is taken here. HOME then points
    // into it for the case's whole lifetime.
    ChttransTest() : home_("HOME", tmp_.path().c_str()) {}
    void makeConfFolder() {
        std::string dir = tmp_.path();
        // Builds .config/fcitx/conf one level at a time; mkdir errors, such as an existing level,
        // are ignored.
        for (const char* level : {"/.config", "/fcitx", "/conf"}) {
            dir += level;
            mkdir(dir.c_str(), 0755);
        }
    }
    std::string path() const { return tmp_.path() + "/.config/fcitx/conf/fcitx-chttrans.config"; }

    TempDir tmp_;
    ScopedEnv home_;
    FcitxChttrans fcitx_;
};

struct ChttransCase {
    const char* name;
    const char* before;  // null: no file
    const char* after;
    const char* engine;  // as fcitx reads it afterwards; null: not checked
};

void PrintTo(const ChttransCase& c, std::ostream* os) { *os << c.name; }

class ChttransTableTest : public ChttransTest, public ::testing::WithParamInterface<ChttransCase> {};

// engine is null for cases whose result fcitx should not be asked about, so only the exact text is
// compared.
TEST_P(ChttransTableTest, RewritesAsExpected) {
    const ChttransCase& c = GetParam();
    ASSERT_TRUE(fcitx_.ok());
    makeConfFolder();
    if (c.before) writeFile(path(), c.before);
    setChttrans2Default();
    EXPECT_EQ(c.after, readFile(path()));
    if (c.engine) {
        EXPECT_EQ(c.engine, fcitx_.read(path(), "TransEngine"));
    }
}

// Only the exact value OpenCC or an empty value becomes Native; lower-case "opencc" stays. Spaces
// around "=" are dropped, a missing key is added at the end of its section and a missing section
// at the end of the file. A line that is neither a key nor a section, or a broken header, leaves
// the file unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChttransTableTest,
    ::testing::Values(
        ChttransCase{"OpenCCBecomesNative", "[TraditionalChinese]\nTransEngine=OpenCC\nHotkey=CTRL_SHIFT_F\n",
                     "[TraditionalChinese]\nTransEngine=Native\nHotkey=CTRL_SHIFT_F\n", "Native"},
        ChttransCase{"NativeKept", "[TraditionalChinese]\nTransEngine=Native\n",
                     "[TraditionalChinese]\nTransEngine=Native\n", "Native"},
        ChttransCase{"OtherCaseKept", "[TraditionalChinese]\nTransEngine=opencc\n",
                     "[TraditionalChinese]\nTransEngine=opencc\n", nullptr},
        ChttransCase{"EmptyBecomesNative", "[TraditionalChinese]\nTransEngine=\n",
                     "[TraditionalChinese]\nTransEngine=Native\n", "Native"},
        ChttransCase{"SpacingNormalised", "[TraditionalChinese]\nTransEngine = OpenCC\n",
                     "[TraditionalChinese]\nTransEngine=Native\n", "Native"},
        ChttransCase{"MissingFileCreated", nullptr, "[TraditionalChinese]\nTransEngine=Native\n", "Native"},
        ChttransCase{
            "MissingKeyAppendedInSection", "# top\n[Other]\nA=1\n\n[TraditionalChinese]\nHotkey=CTRL_G\n",
            "# top\n[Other]\nA=1\n\n[TraditionalChinese]\nHotkey=CTRL_G\nTransEngine=Native\n", "Native"},
        ChttransCase{"MissingSectionAppended", "[Other]\nA=1\n",
                     "[Other]\nA=1\n[TraditionalChinese]\nTransEngine=Native\n", "Native"},
        ChttransCase{"UnparsableFileUntouched", "[TraditionalChinese]\nTransEngine=OpenCC\nnot a key line\n",
                     "[TraditionalChinese]\nTransEngine=OpenCC\nnot a key line\n", "OpenCC"},
        ChttransCase{"BadHeaderUntouched", "[TraditionalChinese\nTransEngine=OpenCC\n",
                     "[TraditionalChinese\nTransEngine=OpenCC\n", nullptr}),
    [](const ::testing::TestParamInfo<ChttransCase>& info) { return std::string(info.param.name); });

// A file saved by fcitx with defaults holds "#TransEngine=OpenCC", which fcitx reads as OpenCC.
// After the rewrite fcitx reads Native, and Hotkey keeps its default CTRL_SHIFT_F.
TEST_F(ChttransTest, FileWrittenByFcitxWithDefaultsGetsNative) {
    ASSERT_TRUE(fcitx_.ok());
    makeConfFolder();
    std::string original = fcitx_.write(nullptr);
    ASSERT_NE(std::string::npos, original.find("#TransEngine=OpenCC\n"));
    writeFile(path(), original);
    ASSERT_EQ("OpenCC", fcitx_.read(path(), "TransEngine"));  // the default
    setChttrans2Default();
    EXPECT_EQ("Native", fcitx_.read(path(), "TransEngine"));
    EXPECT_EQ("CTRL_SHIFT_F", fcitx_.read(path(), "Hotkey"));
}

// The commented default stays where it was, and the new key goes after the last key line of the
// section, here the Hotkey line.
TEST_F(ChttransTest, CommentedKeyStaysAndNewKeyGoesAfterLastKey) {
    ASSERT_TRUE(fcitx_.ok());
    makeConfFolder();
    writeFile(path(), fcitx_.write("CTRL_SHIFT_G"));
    setChttrans2Default();
    std::string text = readFile(path());
    size_t commented = text.find("#TransEngine=OpenCC\n");
    size_t hotkey = text.find("\nHotkey=CTRL_SHIFT_G\n");
    size_t added = text.find("\nTransEngine=Native\n");
    ASSERT_NE(std::string::npos, commented) << text;
    ASSERT_NE(std::string::npos, hotkey) << text;
    ASSERT_NE(std::string::npos, added) << text;
    EXPECT_LT(commented, hotkey);
    EXPECT_LT(hotkey, added);
    EXPECT_EQ("Native", fcitx_.read(path(), "TransEngine"));
    EXPECT_EQ("CTRL_SHIFT_G", fcitx_.read(path(), "Hotkey"));
}

// A second run on an already rewritten file must leave it byte for byte the same.
TEST_F(ChttransTest, SecondRunChangesNothing) {
    makeConfFolder();
    writeFile(path(), fcitx_.write("CTRL_SHIFT_G"));
    setChttrans2Default();
    std::string first = readFile(path());
    setChttrans2Default();
    EXPECT_EQ(first, readFile(path()));
}

// Without .config/fcitx under HOME, nothing is created.
TEST_F(ChttransTest, MissingFolderIsNotCreated) {
    setChttrans2Default();
    EXPECT_FALSE(testsupport::fileExists(tmp_.path() + "/.config/fcitx"));
}

// ---- thin wrappers and hooks ----

TEST(ModuleEnvWrappers, HotkeyTextHandling) {
    // Replaces "Alt" with "Shift" in the hotkey text.
    EXPECT_EQ("Ctrl+Shift+Z", str_replace("Ctrl+Alt+Z", "Alt", "Shift", false));
    std::vector<std::string> parts;
    // "Ctrl++" becomes "Ctrl+plus", and splitting on "+" gives two parts.
    EXPECT_EQ(0, split_str(str_replace("Ctrl++", "++", "+plus", false).c_str(), parts, "+", true, false,
                           false, true, false));
    EXPECT_EQ((std::vector<std::string>{"Ctrl", "plus"}), parts);
    killsogouqimpnael();
    killkestimeqimpnael();
    struct stat st;
    // The check must agree with whether /usr/bin/sogou-qimpanel exists; the kill calls above only
    // have to return.
    EXPECT_EQ(stat("/usr/bin/sogou-qimpanel", &st) == 0, is_sogou_qimpanel_exist());
}

}  // namespace
