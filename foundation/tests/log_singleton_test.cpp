// The process-wide engine: opening, the level-tested statements, the tracer
// and the module's opener. Each case runs in a process of its own, so each
// starts without an engine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "log_test_helpers.h"
#include "own_process_case.h"

using logtest::fileConfig;
using logtest::logLines;
using testsupport::fileExists;
using testsupport::ranInAProcessOfItsOwn;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Counts calls to counted(). A test resets it, runs a batch of statements and reads it again, so
// the value shows whether the statements evaluated their arguments at all.
int g_evaluated = 0;

// Returns its argument unchanged and bumps g_evaluated, which makes argument evaluation visible to
// the assertions.
const char* counted(const char* text) {
    ++g_evaluated;
    return text;
}

// Before any open, instance() is null, so both statements and the tracer must skip their arguments
// completely; g_evaluated staying at zero proves that counted() was never called.
TEST(DongleLogSingleton, StatementsBeforeOpeningDoNothing) {
    if (ranInAProcessOfItsOwn()) return;
    EXPECT_EQ(sr_donglelog::instance(), nullptr);
    g_evaluated = 0;
    DONGLELOG_ERROR("Test::run | %s", counted("x"));
    DONGLELOG_INFO("Test::run | %s", counted("x"));
    { DONGLELOG_FUNC_TRACE("Test::run"); }
    EXPECT_EQ(g_evaluated, 0);
}

// A second open is refused with -1 in both the configuration-object form and the file form. The
// first engine stays the instance, the second file is never created, and later statements still go
// to the first file.
TEST(DongleLogSingleton, SecondOpenIsRefused) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir tmp;
    sr_donglelog_Cfg first = fileConfig(tmp.file("first.log"));
    sr_donglelog_Cfg second = fileConfig(tmp.file("second.log"));
    ASSERT_EQ(sr_donglelog::open(first), 0);
    sr_donglelog_Impl* engine = sr_donglelog::instance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(sr_donglelog::open(second), -1);
    EXPECT_EQ(sr_donglelog::open(nullptr, "logger", &second, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(sr_donglelog::instance(), engine);
    EXPECT_FALSE(fileExists(tmp.file("second.log")));
    DONGLELOG_ERROR("Test::run | still here");
    EXPECT_EQ(logLines(tmp.file("first.log")).size(), 1u);
}

// The file form lets the [logger] section override the code's values. fileConfig asked for
// lgl_all, but level=info in the ini turns debug off and keeps info on.
TEST(DongleLogSingleton, FileFormReadsSectionOverCodeValues) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir tmp;
    const std::string ini = tmp.file("app.ini");
    writeFile(ini, "[logger]\nlevel=info\n");
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("app.log"));
    ASSERT_EQ(sr_donglelog::open(ini.c_str(), "logger", cfg, 0, 0, 0), 0);
    g_evaluated = 0;
    DONGLELOG_DEBUG("Test::run | %s", counted("debug is off"));
    EXPECT_EQ(g_evaluated, 0);  // a disabled statement evaluates nothing
    DONGLELOG_INFO("Test::run | %s", counted("info is on"));
    EXPECT_EQ(g_evaluated, 1);
    // Output may still sit in the engine's buffer, so it is flushed before the file is read.
    sr_donglelog::instance()->flush();
    const std::vector<std::string> lines = logLines(tmp.file("app.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], logtest::lineRegex("INF"))) << lines[0];
}

// The tracer writes a TRC line ending in "enter." when its scope opens and one ending in "leave."
// when it closes. Any line logged inside the scope falls between them.
TEST(DongleLogSingleton, TracerLogsEnterAndLeave) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("t.log"));
    ASSERT_EQ(sr_donglelog::open(cfg), 0);
    {
        DONGLELOG_FUNC_TRACE("Widget::paint");
        DONGLELOG_INFO("Widget::paint | inside");
    }
    sr_donglelog::instance()->flush();
    const std::vector<std::string> lines = logLines(tmp.file("t.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], logtest::lineRegex("TRC")));
    // The first "] " in a line comes after the [Tx...] field, because the earlier fields are
    // followed by "[". So find("] ") + 2 lands on the text, which is compared exactly.
    EXPECT_EQ(lines[0].substr(lines[0].find("] ") + 2), "Widget::paint | enter.");
    EXPECT_NE(lines[1].find("Widget::paint | inside"), std::string::npos);
    EXPECT_TRUE(std::regex_match(lines[2], logtest::lineRegex("TRC")));
    EXPECT_EQ(lines[2].substr(lines[2].find("] ") + 2), "Widget::paint | leave.");
}

// With the level set to lgl_detail, trace is not enabled, so the tracer writes nothing at either
// end of its scope.
TEST(DongleLogSingleton, TracerSilentWithoutTraceLevel) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("t.log"));
    cfg.level(lgl_detail);
    ASSERT_EQ(sr_donglelog::open(cfg), 0);
    { DONGLELOG_FUNC_TRACE("Widget::paint"); }
    sr_donglelog::instance()->flush();
    EXPECT_TRUE(logLines(tmp.file("t.log")).empty());
}

// After dongleLibLogInit, the instance's configuration must name files under
// $HOME/.cache/tavrin/ime and carry these fixed values. Each logged line is a WAN line reporting
// HOME, the ini path and the log path, and the folder is created with mode 0700.
TEST(DongleLogSingleton, ModuleOpenerUsesHomeAndRunsOnce) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir tmp;
    ScopedEnv home("HOME", tmp.path().c_str());
    const std::string folder = tmp.file(".cache/tavrin/ime");
    dongleLibLogInit();
    dongleLibLogInit();
    ASSERT_NE(sr_donglelog::instance(), nullptr);
    const sr_donglelog_Cfg& cfg = sr_donglelog::instance()->config();
    EXPECT_EQ(cfg.file_name(), folder + "/fcitx-kestime.log");
    EXPECT_EQ(cfg.cfg_file(), folder + "/fcitx-kestime.ini");
    EXPECT_STREQ(cfg.title(), "dongle log");
    EXPECT_EQ(cfg.level(), -1);
    EXPECT_EQ(cfg.console_level(), -1);
    EXPECT_EQ(cfg.output(), 3);
    EXPECT_TRUE(cfg.flush_always());
    EXPECT_EQ(cfg.max_count(), 10);
    EXPECT_EQ(cfg.max_size(), 10485760u);
    const std::vector<std::string> lines = logLines(folder + "/fcitx-kestime.log");
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, logtest::lineRegex("WAN"))) << line;
        EXPECT_NE(line.find("fcitx-kestime | pHOME:" + tmp.path() + ", cfg_file:" + folder +
                            "/fcitx-kestime.ini, log_file:" + folder + "/fcitx-kestime.log"),
                  std::string::npos)
            << line;
    }
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The folder is created beforehand, with parents, and the ini's [logger] section sets level=normal
// and output=1. Expected afterwards: debug disabled, info enabled and output 1, all read from that
// section.
TEST(DongleLogSingleton, ModuleOpenerReadsLoggerSection) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir tmp;
    ScopedEnv home("HOME", tmp.path().c_str());
    const std::string folder = tmp.file(".cache/tavrin/ime");
    ASSERT_EQ(KEST_DONGLELOG::create_directory(folder.c_str(), false, true), 0);
    writeFile(folder + "/fcitx-kestime.ini", "[logger]\nlevel=normal\noutput=1\n");
    dongleLibLogInit();
    ASSERT_NE(sr_donglelog::instance(), nullptr);
    EXPECT_FALSE(sr_donglelog::instance()->donglelog_enable(lgl_debug));
    EXPECT_TRUE(sr_donglelog::instance()->donglelog_enable(lgl_info));
    EXPECT_EQ(sr_donglelog::instance()->config().output(), 1);
}

// An empty configuration base with "/var/x/" as the log base: the configuration base falls back to
// an absolute folder ending in "/", while the log base is returned exactly as given.
TEST(DongleLogSingleton, BasePathsDefaultToProgramFolder) {
    if (ranInAProcessOfItsOwn()) return;
    set_dongle_base_path("", "/var/x/");
    const std::string conf = get_dongle_conf_base_path();
    ASSERT_FALSE(conf.empty());
    EXPECT_EQ(conf.back(), '/');
    EXPECT_EQ(conf.front(), '/');
    EXPECT_EQ(get_dongle_log_base_path(), "/var/x/");
}

}  // namespace
