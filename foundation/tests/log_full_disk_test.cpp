// The log on a full disk: a line the disk cut short stays cut, and once there
// is room again the next line starts on a line of its own, whether the lines go
// out as narrow or as wide text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "full_disk.h"
#include "log_test_helpers.h"

using logtest::fileConfig;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

struct CutCase {
    const char* name;
    bool flushAlways;  // every line at once (the module), or when the buffer fills
    bool wide;         // written as wide text (charset 2 in the configuration file)
    // A line flushed while the disk is still full, or none before the room
    // comes back.
    bool lineWhileFull;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class DongleLogFullDisk : public testing::TestWithParam<CutCase> {};

TEST_P(DongleLogFullDisk, TheLineAfterACutOneStartsOnItsOwn) {
    TempDir tmp;
    const std::string folder = tmp.file("logs");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    testsupport::FullDisk disk(folder);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string path = folder + "/f.log";
    sr_donglelog_Cfg cfg = fileConfig(path);
    if (GetParam().wide) {
        const std::string settings = tmp.file("log.ini");
        testsupport::writeFile(settings, "[logger]\ncharset=2\n");
        cfg.read_config("logger", settings.c_str());
        ASSERT_EQ(cfg.charset(), lgc_wchar);
    }
    cfg.flush_always(GetParam().flushAlways);
    sr_donglelog_Impl engine;
    ASSERT_EQ(engine.open(&cfg), 0);
    // Longer than the room left: the disk takes its first part only.
    engine.donglelog_info("Test::run | %s", std::string(16000, 'x').c_str());
    if (GetParam().lineWhileFull) engine.donglelog_warn("Test::run | while the disk is full");
    const std::string cut = readFile(path);
    ASSERT_NE(cut.find("] Test::run | xxx"), std::string::npos) << cut;
    ASSERT_NE(cut.back(), '\n') << "the disk took the whole line";

    disk.freeRoom();
    engine.donglelog_warn("Test::run | the space came back");
    const std::string text = readFile(path);
    ASSERT_EQ(text.compare(0, cut.size(), cut), 0) << "what the disk took stays";
    const std::vector<std::string> after = logtest::splitLines(text.substr(cut.size()));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "") << "glued onto the cut line: " << after.front();
    // Nothing the disk refused comes later, the cut line's start a second time.
    EXPECT_EQ(after.size(), 2u) << text.substr(cut.size());
    EXPECT_TRUE(std::regex_match(after.back(), logtest::lineRegex("WAN"))) << after.back();
    EXPECT_NE(after.back().find("] Test::run | the space came back"), std::string::npos) << after.back();
    EXPECT_EQ(text.back(), '\n');
}

const CutCase kCutCases[] = {
    {"EachLineFlushed", true, false, true},
    {"Buffered", false, false, true},
    {"WideEachLineFlushed", true, true, true},
    {"WideBuffered", false, true, true},
    {"EachLineFlushedRoomBackAtOnce", true, false, false},
    {"BufferedRoomBackAtOnce", false, false, false},
    {"WideEachLineFlushedRoomBackAtOnce", true, true, false},
    {"WideBufferedRoomBackAtOnce", false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Flushing, DongleLogFullDisk, testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
