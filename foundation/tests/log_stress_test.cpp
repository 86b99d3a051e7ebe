// Eight threads log through one engine that rotates often: every line must
// arrive whole, exactly once, across the log file and its backups.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "log_test_helpers.h"
#include "own_process_case.h"

using logtest::fileConfig;
using logtest::listFiles;
using logtest::logLines;
using testsupport::ranInAProcessOfItsOwn;
using testsupport::TempDir;

namespace {

// 8 threads times 2000 lines gives the 16000 distinct (thread, seq) pairs expected at the end.
constexpr int kThreads = 8;
constexpr int kLinesPerThread = 2000;

TEST(DongleLogStress, EightThreadsSmallFilesNoLineLost) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir tmp;
    sr_donglelog_Cfg cfg = fileConfig(tmp.file("stress.log"));
    // A 16 KiB limit forces many rotations while 16000 lines are written.
    cfg.max_size(16 * 1024);
    cfg.max_count(100000);  // keep every backup: the test counts lines across all of them
    ASSERT_EQ(sr_donglelog::open(cfg), 0);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // The pad is t*7+10 copies of the letter 'a'+t: thread 0 writes 10 'a', thread 7
            // writes 59 'h'. Checking it on every line catches text from two threads mixed into
            // one line.
            const std::string pad(t * 7 + 10, static_cast<char>('a' + t));
            for (int seq = 0; seq < kLinesPerThread; ++seq) {
                // Every third line is a warning and the rest are info, so both levels pass through
                // the rotating file.
                if (seq % 3 == 0)
                    DONGLELOG_WARN("Stress::run | thread:%d, seq:%d, pad:%s", t, seq, pad.c_str());
                else
                    DONGLELOG_INFO("Stress::run | thread:%d, seq:%d, pad:%s", t, seq, pad.c_str());
            }
        });
    }
    for (std::thread& th : threads) th.join();
    sr_donglelog::instance()->flush();

    // The backups end in ".donglelog". The live file is added last so that every line written is
    // counted.
    std::vector<std::string> files = listFiles(tmp.path(), ".donglelog");
    ASSERT_GT(files.size(), 5u) << "the test must rotate";
    files.push_back("stress.log");
    const std::regex line = logtest::lineRegex("(WAN|INF)");
    const std::regex body(R"(.*\] Stress::run \| thread:(\d), seq:(\d+), pad:([a-h]+)$)");
    std::set<std::pair<int, int>> seen;
    for (const std::string& name : files) {
        for (const std::string& text : logLines(tmp.file(name))) {
            ASSERT_TRUE(std::regex_match(text, line)) << name << ": " << text;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(text, m, body)) << text;
            const int t = std::stoi(m[1]);
            const int seq = std::stoi(m[2]);
            EXPECT_EQ(m[3].str(), std::string(t * 7 + 10, static_cast<char>('a' + t))) << text;
            // insert returns false for a pair already seen, so a line written twice fails here.
            EXPECT_TRUE(seen.insert({t, seq}).second) << "twice: " << text;
        }
    }
    // Every pair must have turned up, so no line was lost to rotation or concurrency.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLinesPerThread));
}

}  // namespace
