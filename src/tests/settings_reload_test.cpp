// The settings reload at input resets: what a missing, broken or good
// "inputmethod.ini" gives, and the decoding-log setting read by other threads
// while fcitx's main thread reloads the file.
#include "settings_reload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "kestime_cfg.h"
#include "test_support.h"

namespace {

using modsettings::ReloadOutcome;

class SettingsReload : public ::testing::Test {
protected:
    void SetUp() override { cfg().loadCfg(path().c_str()); }
    static KestimeCfg& cfg() { return KestimeCfg::instance(); }
    std::string path() const { return dir.file("inputmethod.ini"); }

    testsupport::TempDir dir;
    modsettings::SettingsReloader reloader;
};

TEST_F(SettingsReload, MissingFileIsReportedOnceUntilItComesBack) {
    EXPECT_EQ(ReloadOutcome::kMissingReported, reloader.reload(cfg(), path()));
    EXPECT_EQ(ReloadOutcome::kMissingQuiet, reloader.reload(cfg(), path()));
    EXPECT_EQ(ReloadOutcome::kMissingQuiet, reloader.reload(cfg(), path()));
    EXPECT_EQ(5, cfg().preliminary_word_num()) << "defaults in use";

    testsupport::writeFile(path(), "[common]\npreliminary_word_num=7\n");
    EXPECT_EQ(ReloadOutcome::kLoaded, reloader.reload(cfg(), path()));
    EXPECT_EQ(7, cfg().preliminary_word_num());

    ASSERT_EQ(0, unlink(path().c_str()));
    EXPECT_EQ(ReloadOutcome::kMissingReported, reloader.reload(cfg(), path())) << "gone again: told again";
    EXPECT_EQ(5, cfg().preliminary_word_num());
    EXPECT_EQ(ReloadOutcome::kMissingQuiet, reloader.reload(cfg(), path()));
}

struct BrokenCase {
    const char* what;
    bool directory;     // a folder stands where the file should be: it cannot be read
    std::string bytes;  // else the file's content
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class BrokenSettings : public SettingsReload, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSettings, FailAtEveryReset) {
    const BrokenCase& c = GetParam();
    if (c.directory) {
        ASSERT_EQ(0, mkdir(path().c_str(), 0700));
    } else {
        testsupport::writeFile(path(), c.bytes);
    }
    EXPECT_EQ(ReloadOutcome::kFailed, reloader.reload(cfg(), path()));
    EXPECT_EQ(ReloadOutcome::kFailed, reloader.reload(cfg(), path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenSettings,
                         ::testing::Values(BrokenCase{"unreadable", true, ""},
                                           BrokenCase{"unmatchedBracket", false, "[common\nenzh=1\n"},
                                           BrokenCase{"emptySection", false, "[]\nenzh=1\n"}),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                             return std::string(info.param.what);
                         });

// Sets a file's modification time to whole seconds.
void setMtime(const std::string& path, time_t seconds) {
    struct utimbuf times = {seconds, seconds};
    ASSERT_EQ(0, utime(path.c_str(), &times));
}

// Input resets and focus changes come many times a minute: a file that did not
// change (size, time, inode) is not read again.
TEST_F(SettingsReload, AnUnchangedFileIsNotReadAgain) {
    const time_t old = time(nullptr) - 60;
    testsupport::writeFile(path(), "[common]\npreliminary_word_num=7\n");
    setMtime(path(), old);
    EXPECT_EQ(ReloadOutcome::kLoaded, reloader.reload(cfg(), path()));
    EXPECT_EQ(7, cfg().preliminary_word_num());
    // Written in place with the same size and time: only a read would see it.
    testsupport::writeFile(path(), "[common]\npreliminary_word_num=8\n");
    setMtime(path(), old);
    EXPECT_EQ(ReloadOutcome::kUnchanged, reloader.reload(cfg(), path()));
    EXPECT_EQ(7, cfg().preliminary_word_num());
    setMtime(path(), old + 1);
    EXPECT_EQ(ReloadOutcome::kLoaded, reloader.reload(cfg(), path()));
    EXPECT_EQ(8, cfg().preliminary_word_num());
}

// A restore or another program left a settings file far too large to be real:
// refused with one error line, typing goes on with the settings it had.
TEST_F(SettingsReload, AnOversizedFileIsRefusedOnceAndTheSettingsStay) {
    testsupport::ScopedEnv home("HOME", dir.path().c_str());
    dongleLibLogInit();
    testsupport::writeFile(path(), "[common]\npreliminary_word_num=7\n");
    ASSERT_EQ(ReloadOutcome::kLoaded, reloader.reload(cfg(), path()));
    std::string big = "[common]\npreliminary_word_num=3\n";
    big.resize(KestimeCfg::kMaxFileBytes + 1, '#');
    testsupport::writeFile(path(), big);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReloadOutcome::kFailed, reloader.reload(cfg(), path()));
    EXPECT_EQ(7, cfg().preliminary_word_num());
    const std::string log = testsupport::readFile(dir.path() + "/.cache/tavrin/ime/fcitx-kestime.log");
    size_t errors = 0;
    for (size_t at = log.find("[ERR]"); at != std::string::npos; at = log.find("[ERR]", at + 1)) ++errors;
    EXPECT_EQ(1u, errors) << log;
    EXPECT_NE(std::string::npos, log.find("more than 1048576")) << log;

    testsupport::writeFile(path(), "[common]\npreliminary_word_num=9\n");
    EXPECT_EQ(ReloadOutcome::kLoaded, reloader.reload(cfg(), path()));
    EXPECT_EQ(9, cfg().preliminary_word_num());
}

// Dispatch threads log through loggableText while the main thread reloads the
// settings at every input reset; the setting they read is published atomically
// (the sanitizer builds watch the two threads here).
TEST_F(SettingsReload, DecodingLogIsReadWhileTheMainThreadReloads) {
    const std::string on = "[common]\nprint_decoding_log=true\n";
    const std::string off = "[common]\nprint_decoding_log=false\n";
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> unexpected{0};
    std::thread dispatch([&] {
        while (!stop.load()) {
            const std::string shown = loggableText("塔文");
            if (shown != "塔文" && shown != "<6 bytes>") unexpected.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 400 || reads.load() == 0; ++i) {
        testsupport::writeFile(path(), i % 2 ? on : off);
        reloader.reload(cfg(), path());
    }
    stop = true;
    dispatch.join();
    EXPECT_EQ(0, unexpected.load());
    testsupport::writeFile(path(), on);
    ASSERT_EQ(ReloadOutcome::kLoaded, reloader.reload(cfg(), path()));
    EXPECT_TRUE(modsettings::decodingLog());
    EXPECT_EQ("塔文", loggableText("塔文"));
    testsupport::writeFile(path(), off);
    ASSERT_EQ(ReloadOutcome::kLoaded, reloader.reload(cfg(), path()));
    EXPECT_FALSE(modsettings::decodingLog());
    EXPECT_EQ("<6 bytes>", loggableText("塔文"));
}

}  // namespace
