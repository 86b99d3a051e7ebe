/*
 * Tests the crash-dump tool: the signal-safe text builder, folder creation and its modes, where
 * the dump folder lives, the dump callback driven by ExceptionHandler::handleSignal, and real
 * crashes in forked children. A shell script named kestime-minidump is put first on PATH in place
 * of the converter; it prints its arguments and copies the dump, so each ".core" file shows both
 * what the converter was given and what the dump held. DumpTool is a process-wide instance that
 * takes its name once, so fixture tests name it with a pid-based appName_ and check the folder
 * under the password-database home.
 */
#include "dump_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "crash_handler.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

using testsupport::passwordHome;
using testsupport::ranInAProcessOfItsOwn;
using testsupport::TempDir;

// A missing folder gives an empty list; "." and ".." are left out so counts match the real
// entries.
std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (struct dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

void removeTree(const std::string& folder) {
    // Only one level deep: each entry goes through remove, then the folder itself through rmdir,
    // which succeeds only if it is then empty.
    for (const std::string& name : listFolder(folder)) ::remove((folder + "/" + name).c_str());
    ::rmdir(folder.c_str());
}

// Writes the stand-in converter: it names its arguments, then copies the dump.
std::string writeStubConverter(const TempDir& dir) {
    // The test names the script kestime-minidump and returns its folder, not the script path, so
    // callers can put that folder on PATH.
    std::string path = dir.file("kestime-minidump");
    testsupport::writeFile(path,
                           "#!/bin/sh\n"
                           "echo \"stub-minidump argc=$# dump=$1\"\n"
                           "cat \"$1\"\n");
    // Mode 0755 lets the PATH search execute the script.
    chmod(path.c_str(), 0755);
    return dir.path();
}

// The dump's path as the stub reported it on its first line.
std::string dumpPathFrom(const std::string& core) {
    // Example: "stub-minidump argc=1 dump=/tmp/kestime-42-a\n..." gives "/tmp/kestime-42-a".
    // Without "dump=" the result is empty, which later find checks then fail to match.
    size_t start = core.find("dump=");
    if (start == std::string::npos) return "";
    start += 5;
    return core.substr(start, core.find_first_of(" \n", start) - start);
}

// Fourteen digits (the local time) followed by ".core".
bool isTimeNamedCore(const std::string& name) {
    // 19 characters: fourteen digits plus the five of ".core".
    if (name.size() != 19 || name.compare(14, 5, ".core") != 0) return false;
    for (size_t i = 0; i < 14; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

// Gives each test a dump folder of its own under the home folder of the
// password database (which the test's main points at a private folder) and
// removes it afterwards.
class DumpToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name is built in the parent before any fork, so a child naming the tool with
        // appName_ writes into the same folder_ the parent inspects.
        appName_ = "kestime-test-" + std::to_string(getpid());
        folder_ = passwordHome() + "/.cache/tavrin/dump/" + appName_;
    }
    // removeTree clears only the folder's own entries.
    void TearDown() override { removeTree(folder_); }

    std::vector<std::string> coreFiles() {
        std::vector<std::string> cores;
        for (const std::string& name : listFolder(folder_)) {
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".core") == 0) cores.push_back(name);
        }
        return cores;
    }

    std::string appName_;
    std::string folder_;
};

// ---- text formatting used at crash time ----

TEST(SignalSafeText, FormatsNumbersAndCutsWhatDoesNotFit) {
    char buf[64];
    crashdump::SignalSafeText t(buf, sizeof(buf));
    // addUnsigned(5, 2) pads to width 2, giving "05"; addHex prints with a "0x" prefix; a plain
    // addUnsigned(0) still prints "0".
    t.add("y=").addUnsigned(2024, 4).add(" m=").addUnsigned(5, 2).add(" n=").addSigned(-42);
    t.add(" h=").addHex(0x10).add(" z=").addUnsigned(0);
    EXPECT_STREQ("y=2024 m=05 n=-42 h=0x10 z=0", t.c_str());
    EXPECT_FALSE(t.truncated());

    char small[5];
    crashdump::SignalSafeText s(small, sizeof(small));
    // Five bytes hold four characters plus the terminator, so "abcdef" becomes "abcd" and
    // truncated() turns true.
    s.add("abcdef");
    EXPECT_STREQ("abcd", s.c_str());
    EXPECT_TRUE(s.truncated());
}

// ---- folders ----

struct MakePathCase {
    const char* name;
    const char* prepare;  // "dir", "file" or "" for the entry "x" in the temp folder
    const char* target;   // relative to the temp folder
    bool expected;
};

void PrintTo(const MakePathCase& c, std::ostream* os) { *os << c.name; }

class MakePathTest : public ::testing::TestWithParam<MakePathCase> {};

TEST_P(MakePathTest, CreatesMissingLevelsOrReports) {
    const MakePathCase& c = GetParam();
    TempDir tmp;
    std::string x = tmp.file("x");
    // "dir" makes x a folder, "file" a regular file; any other value leaves x absent.
    if (std::string(c.prepare) == "dir") mkdir(x.c_str(), 0700);
    if (std::string(c.prepare) == "file") testsupport::writeFile(x, "data");
    std::string target = tmp.file(c.target);
    // makePath's result and isDirExist must both agree with the expected outcome.
    EXPECT_EQ(c.expected, DumpTool::makePath(target)) << c.name;
    EXPECT_EQ(c.expected, DumpTool::isDirExist(target)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MakePathTest,
                         ::testing::Values(MakePathCase{"three missing levels", "", "x/.cache/tavrin", true},
                                           MakePathCase{"existing folder", "dir", "x", true},
                                           MakePathCase{"last level missing", "dir", "x/y", true},
                                           MakePathCase{"existing file", "file", "x", false},
                                           MakePathCase{"parent is a file", "file", "x/y/z", false}),
                         [](const ::testing::TestParamInfo<MakePathCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(DumpToolFolders, MissingLevelsGetMode0755) {
    TempDir tmp;
    // umask 022 makes the resulting modes predictable; it is restored straight after the call so
    // later tests see the old mask.
    mode_t old = umask(022);
    ASSERT_TRUE(DumpTool::makePath(tmp.file("a/b/c")));
    umask(old);
    for (const char* level : {"a", "a/b", "a/b/c"}) {
        struct stat st;
        ASSERT_EQ(0, stat(tmp.file(level).c_str(), &st));
        // Every created level, not only the last, must end up 0755.
        EXPECT_EQ(0755u, st.st_mode & 07777u) << level;
    }
}

// The tool takes its name and installs its handler once per process: the
// cases that name it, or read the folder before it is named, run alone.

TEST(DumpToolFolders, HomeFollowsPasswordDatabaseNotHome) {
    if (ranInAProcessOfItsOwn()) return;
    // HOME points at a folder that does not exist, so a match with passwordHome shows the folder
    // does not come from HOME.
    testsupport::ScopedEnv home("HOME", "/nonexistent-home");
    EXPECT_EQ(passwordHome(), CTools::get_current_user_dir());
    EXPECT_EQ(passwordHome() + "/.cache/tavrin/dump/", DumpTool::getInstance()->getDumpFilePath());
}

TEST_F(DumpToolTest, SetAppNameCreatesFolderAndInstallsOnce) {
    if (ranInAProcessOfItsOwn()) return;
    DumpTool* tool = DumpTool::getInstance();
    tool->setAppName(appName_);
    EXPECT_EQ(folder_, tool->getDumpFilePath());
    EXPECT_TRUE(DumpTool::isDirExist(folder_));
    // A second call must not append the name again.
    tool->setAppName("other");
    EXPECT_EQ(folder_, tool->getDumpFilePath());
}

TEST(DumpToolNames, EmptyNameGivesInputmethod) {
    if (ranInAProcessOfItsOwn()) return;
    std::string folder = passwordHome() + "/.cache/tavrin/dump/inputmethod";
    // The folder is removed afterwards only if this test created it, so one that was already there
    // survives.
    bool existed = DumpTool::isDirExist(folder);
    DumpTool::getInstance()->setAppName("");
    EXPECT_EQ(folder, DumpTool::getInstance()->getDumpFilePath());
    EXPECT_TRUE(DumpTool::isDirExist(folder));
    if (!existed) ::rmdir(folder.c_str());
}

// ---- the callback without a crash ----

TEST_F(DumpToolTest, TwoDumpsInOneSecondKeepBothCores) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir bin;
    // The stub's folder comes first on PATH, so the callback runs the stub in place of any
    // installed converter.
    testsupport::ScopedEnv path("PATH", (writeStubConverter(bin) + ":/usr/bin:/bin").c_str());
    DumpTool::getInstance()->setAppName(appName_);
    TempDir dumps;
    crashdump::ExceptionHandler handler(crashdump::MinidumpDescriptor(dumps.path()), nullptr, dumpCallback,
                                        nullptr, false, -1);
    EXPECT_TRUE(handler.handleSignal(SIGSEGV, nullptr));
    // Two dumps in a row fall within the same second, yet two distinct ".core" files must result.
    EXPECT_TRUE(handler.handleSignal(SIGSEGV, nullptr));
    std::vector<std::string> cores = coreFiles();
    ASSERT_EQ(2u, cores.size());
    for (const std::string& name : cores) {
        std::string core = testsupport::readFile(folder_ + "/" + name);
        // argc=1 and a dump path under the handler's folder starting with "kestime-" are what the
        // stub echoes.
        EXPECT_NE(std::string::npos, core.find("stub-minidump argc=1 dump=" + dumps.path() + "/kestime-"));
        // 11 is SIGSEGV on Linux.
        EXPECT_NE(std::string::npos, core.find("signal: 11"));
    }
}

TEST_F(DumpToolTest, MissingConverterLeavesTheDumpInTheCoreAndKeepsResult) {
    if (ranInAProcessOfItsOwn()) return;
    TempDir emptyBin;
    // PATH holds only an empty folder, so no converter can be found.
    testsupport::ScopedEnv path("PATH", emptyBin.path().c_str());
    DumpTool::getInstance()->setAppName(appName_);
    TempDir dumps;
    crashdump::ExceptionHandler handler(crashdump::MinidumpDescriptor(dumps.path()), nullptr, dumpCallback,
                                        nullptr, false, -1);
    EXPECT_TRUE(handler.handleSignal(SIGABRT, nullptr));
    std::vector<std::string> cores = coreFiles();
    ASSERT_EQ(1u, cores.size());
    std::vector<std::string> written = listFolder(dumps.path());
    // The handler's folder must hold exactly one dump, carrying the SIGABRT number 6.
    ASSERT_EQ(1u, written.size());
    const std::string dump = testsupport::readFile(dumps.file(written[0]));
    EXPECT_NE(std::string::npos, dump.find("signal: 6\n")) << dump;
    // Without a converter the core must equal the dump byte for byte.
    EXPECT_EQ(dump, testsupport::readFile(folder_ + "/" + cores[0]));
}

TEST(CrashHandler, UnwritableFolderReportsFailureToCallback) {
    // Statics, because the lambda captures nothing and still has to record what it saw.
    static bool seen = false;
    static bool seenSucceeded = true;
    auto callback = [](const crashdump::MinidumpDescriptor&, void*, bool succeeded) {
        seen = true;
        seenSucceeded = succeeded;
        return succeeded;
    };
    crashdump::ExceptionHandler handler(crashdump::MinidumpDescriptor("/nonexistent-folder"), nullptr,
                                        callback, nullptr, false, -1);
    // An unwritable folder makes handleSignal return false, and the callback receives succeeded ==
    // false.
    EXPECT_FALSE(handler.handleSignal(SIGSEGV, nullptr));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(seenSucceeded);
}

// ---- real crashes in a child process ----

enum CrashKind { kBadWrite, kStackOverflow, kAbort, kRaise };

// Recurses until the stack runs out; the handler must still run (on its own stack).
int recurse(int depth) {
    // 4096 bytes per call and the use of frame[0] after the recursive call keep every frame alive;
    // depth only grows from 0, so recursion continues until the stack is exhausted.
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == -1) return 0;
    return recurse(depth + 1) + frame[0];
}

struct CrashCase {
    const char* name;
    CrashKind kind;
    // The signal raised for kRaise and, in every case, the signal the child must die of.
    int sig;
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

// abort never returns, so its case needs no break; _exit(99) makes the child exit normally if the
// crash did not end it, which the parent's WIFSIGNALED check then rejects.
void crashNow(const CrashCase& c) {
    switch (c.kind) {
        case kBadWrite:
            // A write to an unmapped low address: a real fault with address 0x10.
            {
                // The volatile address keeps the compiler from dropping or moving the faulting
                // store.
                volatile uintptr_t address = 0x10;
                *reinterpret_cast<volatile int*>(address) = 1;
                break;
            }
        case kStackOverflow:
            recurse(0);
            break;
        case kAbort:
            abort();
        case kRaise:
            raise(c.sig);
            break;
    }
    _exit(99);  // not reached when the crash ends the process
}

class CrashTest : public DumpToolTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashTest, CrashLeavesCoreWithConverterOutput) {
    const CrashCase& c = GetParam();
    TempDir bin;
    std::string stubDir = writeStubConverter(bin);
    std::string outFile = bin.file("stdout.txt");
    // Flushing before fork stops the child from repeating test output still waiting in the
    // parent's buffer.
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("PATH", (stubDir + ":/usr/bin:/bin").c_str(), 1);
        // The child's standard output goes to outFile, so the parent can read the "cmd:" lines
        // printed while the crash is handled.
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        DumpTool::getInstance()->setAppName(appName_);
        crashNow(c);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The handler must let the original signal end the child instead of exiting normally.
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
    EXPECT_EQ(c.sig, WTERMSIG(status)) << c.name;

    std::vector<std::string> cores = coreFiles();
    ASSERT_EQ(1u, cores.size()) << c.name;
    // The core is named by fourteen digits of local time.
    EXPECT_TRUE(isTimeNamedCore(cores[0])) << cores[0];
    std::string corePath = folder_ + "/" + cores[0];
    struct stat st;
    ASSERT_EQ(0, stat(corePath.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777u);

    std::string core = testsupport::readFile(corePath);
    std::string dump = dumpPathFrom(core);
    // The dump path must begin with "/tmp/kestime-<child pid>-", so find returns 0.
    EXPECT_EQ(0u, dump.find("/tmp/kestime-" + std::to_string(child) + "-")) << core;
    EXPECT_NE(std::string::npos, core.find("signal: " + std::to_string(c.sig) + "\n")) << core;
    EXPECT_NE(std::string::npos, core.find("pid: " + std::to_string(child) + "\n")) << core;
    EXPECT_NE(std::string::npos, core.find("backtrace:\n")) << core;
    if (c.kind == kBadWrite) {
        EXPECT_NE(std::string::npos, core.find("fault address: 0x10\n")) << core;
    }

    // The dump itself stays in /tmp, private to the user.
    ASSERT_EQ(0, stat(dump.c_str(), &st)) << dump;
    EXPECT_EQ(0600u, st.st_mode & 07777u);
    ::remove(dump.c_str());

    std::string printed = testsupport::readFile(outFile);
    std::string line = "cmd:kestime-minidump " + dump + " > " + corePath + "\n";
    std::string five;
    // The test expects the same "cmd:" line exactly five times.
    for (int i = 0; i < 5; ++i) five += line;
    EXPECT_EQ(five, printed);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashTest,
                         ::testing::Values(CrashCase{"BadWrite", kBadWrite, SIGSEGV},
                                           CrashCase{"StackOverflow", kStackOverflow, SIGSEGV},
                                           CrashCase{"Abort", kAbort, SIGABRT},
                                           CrashCase{"Fpe", kRaise, SIGFPE}, CrashCase{"Bus", kRaise, SIGBUS},
                                           CrashCase{"Ill", kRaise, SIGILL},
                                           CrashCase{"Trap", kRaise, SIGTRAP}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

// ---- a real crash where the core could be left empty ----

struct LeftCase {
    const char* name;
    bool converter;     // the stub converter is on PATH
    bool closedOutput;  // standard output is a pipe nobody reads
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

class CrashLeavesTest : public DumpToolTest, public ::testing::WithParamInterface<LeftCase> {};

TEST_P(CrashLeavesTest, CoreHoldsTheCrash) {
    const LeftCase& c = GetParam();
    TempDir bin;
    // With a converter the stub's folder leads PATH; without one, PATH is only the empty temp
    // folder.
    const std::string pathDir = c.converter ? writeStubConverter(bin) + ":/usr/bin:/bin" : bin.path();
    int output[2];
    ASSERT_EQ(0, pipe(output));
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("PATH", pathDir.c_str(), 1);
        if (c.closedOutput) {
            // The child keeps only the write end as standard output; once the parent closes its
            // own ends, no process reads the pipe, so writes to standard output find no reader.
            close(output[0]);
            dup2(output[1], STDOUT_FILENO);
        }
        DumpTool::getInstance()->setAppName(appName_);
        abort();
    }
    close(output[0]);
    close(output[1]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(SIGABRT, WTERMSIG(status));
    std::vector<std::string> cores = coreFiles();
    ASSERT_EQ(1u, cores.size());
    const std::string core = testsupport::readFile(folder_ + "/" + cores[0]);
    // The signal line must be followed directly by the pid line.
    EXPECT_NE(std::string::npos, core.find("signal: 6\npid: " + std::to_string(child) + "\n")) << core;
    // Dumps left in /tmp by this child carry its pid prefix and are removed, since the test does
    // not read them.
    const std::string prefix = "kestime-" + std::to_string(child) + "-";
    for (const std::string& name : listFolder("/tmp")) {
        if (name.compare(0, prefix.size(), prefix) == 0) ::remove(("/tmp/" + name).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashLeavesTest,
                         ::testing::Values(LeftCase{"NoConverter", false, false},
                                           LeftCase{"ClosedOutput", true, true},
                                           LeftCase{"NoConverterClosedOutput", false, true}),
                         [](const ::testing::TestParamInfo<LeftCase>& info) { return info.param.name; });

}  // namespace
