// The repair program as the module runs it, played by small stand-ins: what
// each way of ending comes to, the child's output as a sign of progress and
// its log in the module's log, and a wait that fcitx's end (a wake) or a
// child making no progress ends at once, the child ended where it stood.
#include "repair_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "dongle_log.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

using std::chrono::steady_clock;

const char kReport[] = "printf 'outcome finished\\nputback /h/back.bin\\nremoved /h/gone.bin\\nend\\n'\n";

struct EndCase {
    const char* name;
    const char* script;  // after "#!/bin/sh"; empty: no program there
    RepairRun::End end;
    userfiles::RepairReport::Outcome outcome;
    const char* why;  // in RepairRun::why
};

const EndCase kEnds[] = {
    {"Reports", kReport, RepairRun::Reported, userfiles::RepairReport::Finished, ""},
    {"ReportsAFailure", "printf 'outcome failed\\nend\\n'\n", RepairRun::Reported,
     userfiles::RepairReport::Failed, ""},
    {"EndsWithoutAReport", "exit 3\n", RepairRun::NoReport, userfiles::RepairReport::Nothing,
     "it ended with status 3 without a whole report"},
    {"KilledHalfWay", "printf 'outcome finished\\n'\nkill -9 $$\n", RepairRun::NoReport,
     userfiles::RepairReport::Nothing, "it ended by signal 9"},
    {"NotThere", "", RepairRun::NoReport, userfiles::RepairReport::Nothing, "could not be started"},
};

class RepairProgram : public ::testing::Test {
protected:
    // A stand-in program running `script` under /bin/sh.
    std::string program(const std::string& script) {
        const std::string path = dir_.file("repair");
        if (script.empty()) return path;
        testsupport::writeFile(path, "#!/bin/sh\n" + script);
        EXPECT_EQ(0, chmod(path.c_str(), 0755));
        return path;
    }
    // Waits for the ended child to be gone or a zombie: bounds only a child never ended.
    static bool ended(pid_t pid) {
        const auto deadline = steady_clock::now() + std::chrono::seconds(30);
        while (steady_clock::now() < deadline) {
            const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || stat[close + 2] == 'Z') return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testsupport::TempDir dir_;
};

TEST_F(RepairProgram, EachWayOfEnding) {
    for (const EndCase& c : kEnds) {
        int started = 0, ended = 0;
        RepairWatch watch;
        watch.started = [&](pid_t) { ++started; };
        watch.ended = [&] { ++ended; };
        const RepairRun run = runRepairProgram(program(c.script).c_str(), -1, watch);
        EXPECT_EQ(c.end, run.end) << c.name;
        EXPECT_EQ(c.outcome, run.report.outcome) << c.name;
        EXPECT_NE(std::string::npos, run.why.find(c.why)) << c.name << ": " << run.why;
        const bool ran = *c.script != '\0';
        EXPECT_EQ(ran ? 1 : 0, started) << c.name;
        EXPECT_EQ(ran ? 1 : 0, ended) << c.name;
        unlink(dir_.file("repair").c_str());
    }
}

// What the child writes is a sign of progress as it comes; its log lines
// go into the module's log at their level, its report is read whole.
TEST_F(RepairProgram, OutputIsProgressAndTheLogGoesIntoTheModulesLog) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    testsupport::ScopedEnv home("HOME", dir_.path().c_str());
    dongleLibLogInit();
    int outputs = 0;
    RepairWatch watch;
    watch.output = [&] { ++outputs; };
    const RepairRun run = runRepairProgram(
        program("echo 'W userfiles::finishInterruptedSwap | the swap back cannot be put on record' >&2\n"
                "echo 'E SwapJournal::write | no room' >&2\necho 'a library line' >&2\n" +
                std::string(kReport))
            .c_str(),
        -1, watch);
    ASSERT_EQ(RepairRun::Reported, run.end) << run.why;
    EXPECT_EQ(std::vector<std::string>{"/h/back.bin"}, run.report.putBack);
    EXPECT_EQ(std::vector<std::string>{"/h/gone.bin"}, run.report.removed);
    EXPECT_GE(outputs, 2);
    const std::string log = testsupport::readFile(dir_.file(".cache/tavrin/ime/fcitx-kestime.log"));
    const struct {
        const char* level;
        const char* text;
    } lines[] = {
        {"[WAN]", "repair | userfiles::finishInterruptedSwap | the swap back cannot be put on record"},
        {"[ERR]", "repair | SwapJournal::write | no room"},
        {"[WAN]", "repair | a library line"}};
    for (const auto& line : lines) {
        const size_t at = log.find(line.text);
        ASSERT_NE(std::string::npos, at) << line.text << " not in:\n" << log;
        const size_t start = log.rfind('\n', at) + 1;
        EXPECT_NE(std::string::npos, log.substr(start, at - start).find(line.level)) << line.text;
    }
}

// fcitx ends while the child waits (for another program's repair, on a hung
// disk), or the watch finds it making no progress: the wait ends at once, and
// the child is ended, not waited for.
TEST_F(RepairProgram, AWakeOrNoProgressEndsTheWaitAndTheChild) {
    const std::string sleeper = program("exec sleep 600\n");
    for (const bool byWake : {true, false}) {
        const int wake = eventfd(0, EFD_CLOEXEC);
        pid_t child = -1;
        RepairWatch watch;
        watch.started = [&](pid_t pid) {
            child = pid;
            if (byWake) eventfd_write(wake, 1);
        };
        if (!byWake) {
            watch.goesOn = [] { return false; };
            watch.lookEvery = std::chrono::milliseconds(10);
        }
        const RepairRun run = runRepairProgram(sleeper.c_str(), wake, watch);
        EXPECT_EQ(RepairRun::Stopped, run.end) << byWake;
        ASSERT_GT(child, 0);
        EXPECT_TRUE(ended(child)) << byWake;
        close(wake);
    }
}

}  // namespace
