// The four graphical programs as built, each started in a TMPDIR shared like
// /tmp where another user planted a lock file under the name the toolkit's own
// check used, naming that user's running process called like the program (a
// lock the toolkit honours): the program starts all the same, writes its log
// privately, a second start says the program is already running, and after the
// first copy is killed the next start runs again.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ostream>
#include <string>
#include <thread>

#include "gui_test_support.h"
#include "test_support.h"

namespace {

struct ProgramCase {
    const char* name;
    const char* path;
    const char* ready;  // written once the program holds its key and builds its window
};

const ProgramCase kPrograms[] = {
    {"symbolpad", KESTIME_PROGRAM_SYMBOLPAD, "main | symbolpad window shown"},
    {"inkpad", KESTIME_PROGRAM_INKPAD, "main | inkpad window shown"},
    {"prefcenter", KESTIME_PROGRAM_PREFCENTER, "AppConfiguration | settings file"},
    {"firstrun", KESTIME_PROGRAM_FIRSTRUN, "AppConfiguration | settings file"},
};

mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

constexpr uid_t kOtherUid = 65534;  // nobody

// Another user's process whose name is the program's: a copy of sleep.
class Decoy {
public:
    Decoy(const std::string& folder, const std::string& name) {
        const std::string path = folder + "/" + name;
        if (::mkdir(folder.c_str(), 0755) != 0 || ::chmod(folder.c_str(), 0755) != 0) return;
        testsupport::writeFile(path, testsupport::readFile("/bin/sleep"));
        if (::chmod(path.c_str(), 0755) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgid(kOtherUid) == 0 && ::setuid(kOtherUid) == 0)
                ::execl(path.c_str(), name.c_str(), "300", nullptr);
            ::_exit(127);
        }
    }
    ~Decoy() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Decoy(const Decoy&) = delete;
    Decoy& operator=(const Decoy&) = delete;
    pid_t pid() const { return pid_; }

    // Waits until the process runs the copy (the toolkit checks the name).
    bool runsAs(const std::string& name) const {
        const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
        for (int i = 0; i < 500; ++i) {
            char target[PATH_MAX] = {};
            const ssize_t n = ::readlink(exe.c_str(), target, sizeof target - 1);
            if (n > 0 &&
                std::string(target).rfind("/" + name) == std::string(target).size() - name.size() - 1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Names the case in test listings.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramInstance : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramInstance, AnotherUsersLockDoesNotStopItAndASecondStartEnds) {
    const ProgramCase& p = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a file of another user";
    ASSERT_EQ(guitest::passwordHome(), guitest::privateHome());
    unsetenv("XDG_CACHE_HOME");
    const std::string tmp = guitest::privateTmp();
    ASSERT_EQ(0, ::chmod(tmp.c_str(), 01777));
    const std::string planted =
        tmp + "/_d_dtk_single_instance_" + std::to_string(::getuid()) + "_" + p.name + ".lock";
    // Where another user can run it from: the test's own folders are closed.
    const testsupport::TempDir decoyRoot;
    ASSERT_EQ(0, ::chmod(decoyRoot.path().c_str(), 0755));
    const Decoy decoy(decoyRoot.file("decoy"), p.name);
    ASSERT_GT(decoy.pid(), 0);
    ASSERT_TRUE(decoy.runsAs(p.name));
    testsupport::writeFile(planted, std::to_string(decoy.pid()) + "\n" + p.name + "\n" + hostName() + "\n");
    ASSERT_EQ(0, ::chown(planted.c_str(), kOtherUid, kOtherUid));

    guitest::RunningProgram first(p.path);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForOutput(p.ready)) << first.output();
    EXPECT_EQ(std::string::npos, first.output().find("already running")) << first.output();

    const guitest::ProgramResult second = guitest::runProgram(p.path);
    EXPECT_EQ(0, second.exitCode) << second.output;
    EXPECT_NE(std::string::npos, second.output.find(std::string(p.name) + " is already running!"))
        << second.output;
    EXPECT_EQ(std::string::npos, second.output.find(p.ready)) << second.output;
    EXPECT_TRUE(first.running());

    const std::string logFolder = guitest::privateHome() + "/.cache/tavrin/" + p.name;
    EXPECT_EQ(0700u, modeOf(logFolder));
    EXPECT_EQ(0600u, modeOf(logFolder + "/" + p.name + ".log"));

    // A crash leaves the lock file behind; it does not block the next start.
    ASSERT_EQ(0, ::kill(first.pid(), SIGKILL));
    first.stop();
    guitest::RunningProgram third(p.path);
    EXPECT_TRUE(third.waitForOutput(p.ready)) << third.output();
    third.stop();
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInstance, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
