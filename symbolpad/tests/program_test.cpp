// The built program, started twice on the offscreen platform with the test's
// private TMPDIR: the second start reports the running one and ends with 0; a
// termination signal ends the first one normally and keeps its row. The
// programs inherit the private HOME, also their password-database home (store,
// crash dumps).
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gui_test_support.h"
#include "test_support.h"

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(symbolpadProgram, SecondStartReportsTheFirstAndTerminationKeepsTheRow) {
    const std::string home = guitest::passwordHome();
    ASSERT_EQ(guitest::privateHome(), home);
    for (const std::string& dir : {home + "/.config", home + "/.config/tavrin"})
        ASSERT_TRUE(mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) << dir;
    const std::string store = home + "/.config/tavrin/usersymbol.bin";
    testsupport::writeFile(store, "[usesymbol]\nsymbols=① ② ①\n");

    guitest::RunningProgram first(KESTIME_PROGRAM_SYMBOLPAD);
    ASSERT_TRUE(first.started());
    const std::string log = home + "/.cache/tavrin/ime/symbolpad.log";
    ASSERT_TRUE(eventually([&] {
        return testsupport::readFile(log).find("main | symbolpad window shown") != std::string::npos ||
               !first.running();
    }));
    ASSERT_TRUE(first.running()) << first.output();

    const guitest::ProgramResult second = guitest::runProgram(KESTIME_PROGRAM_SYMBOLPAD);
    EXPECT_EQ(0, second.exitCode) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("\"symbolpad is already running!\"")) << second.output;
    EXPECT_TRUE(first.running());

    // A termination signal ends the event loop normally; the row is written.
    ASSERT_EQ(0, kill(first.pid(), SIGTERM));
    EXPECT_EQ(0, first.wait()) << first.output();
    const std::string stored = testsupport::readFile(store);
    EXPECT_NE(std::string::npos, stored.find("symbols=① ②\n")) << stored;
    // The crash-dump folder went into the redirected home as well.
    EXPECT_TRUE(testsupport::fileExists(home + "/.cache/tavrin/dump/symbolpad"));
}

// The row of a store with a line Qt cannot parse survives a run of the
// program, its original is kept beside it, and the log says so.
TEST(symbolpadProgram, ABadLineInTheStoreKeepsTheRowThroughARun) {
    const std::string home = guitest::passwordHome();
    const std::string folder = home + "/.config/tavrin";
    for (const std::string& dir : {home + "/.config", folder})
        ASSERT_TRUE(mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) << dir;
    const std::string store = folder + "/usersymbol.bin";
    const std::string original = "[usesymbol]\nsymbols=①②③★☆\n[broken section\n";
    testsupport::writeFile(store, original);
    const std::string log = home + "/.cache/tavrin/ime/symbolpad.log";
    const size_t logged = testsupport::readFile(log).size();

    guitest::RunningProgram panel(KESTIME_PROGRAM_SYMBOLPAD);
    ASSERT_TRUE(panel.started());
    ASSERT_TRUE(eventually([&] {
        return testsupport::readFile(log).find("main | symbolpad window shown", logged) !=
                   std::string::npos ||
               !panel.running();
    }));
    ASSERT_EQ(0, kill(panel.pid(), SIGTERM));
    EXPECT_EQ(0, panel.wait()) << panel.output();

    const std::string stored = testsupport::readFile(store);
    EXPECT_NE(std::string::npos, stored.find("symbols=①②③★☆\n")) << stored;
    const std::string said = testsupport::readFile(log).substr(logged);
    EXPECT_NE(std::string::npos,
              said.find("is not fully readable, original kept as " + store + ".unreadable-"))
        << said;
    EXPECT_NE(std::string::npos, said.find("row written to " + store)) << said;
    EXPECT_EQ(std::string::npos, said.find("could not write")) << said;
    const size_t at = said.find("original kept as ");
    ASSERT_NE(std::string::npos, at);
    const size_t end = said.find_first_of(" \r\n", at + 17);
    const std::string copy = said.substr(at + 17, end - at - 17);
    EXPECT_EQ(original, testsupport::readFile(copy)) << copy;
}

}  // namespace
