// The settings reload at input resets: what a missing, broken or good
// "inputmethod.ini" gives, and the decoding-log setting read by other threads
// while fcitx's main thread reloads the file.
#include "settings_reload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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
