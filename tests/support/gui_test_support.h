// Helpers of the offscreen GUI tests (kestime_add_gui_test): the private
// folders their main set up, and programs started as child processes whose
// output (stdout and stderr together) is kept in a file of the private TMPDIR.
// Children inherit the test's environment: offscreen platform, HOME, TMPDIR,
// the redirected password-database home and the preloads.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace guitest {

inline std::string privateHome() {
    const char* home = getenv("HOME");
    return home ? home : "";
}

inline std::string privateTmp() {
    const char* tmp = getenv("TMPDIR");
    return tmp ? tmp : "";
}

// The home of this user's password-database entry, as the programs find it.
inline std::string passwordHome() {
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// A started program. The destructor stops it (SIGTERM, then SIGKILL).
class RunningProgram {
public:
    explicit RunningProgram(const std::string& path, const std::vector<std::string>& args = {}) {
        static int serial = 0;
        log_ =
            privateTmp() + "/program-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".log";
        std::vector<std::string> words{path};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningProgram() { stop(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() { return started() && !reaped(); }
    std::string output() const { return testsupport::readFile(log_); }

    // Waits until the output holds `text`; false when the program ended first
    // or the generous deadline passed.
    bool waitForOutput(const std::string& text, int timeoutMs = 60000) {
        return waitUntil([&] { return output().find(text) != std::string::npos; }, timeoutMs) &&
               output().find(text) != std::string::npos;
    }

    // Waits for the program to end by itself; its exit code, or -1 (killed,
    // a signal, or still running at the deadline).
    int wait(int timeoutMs = 60000) {
        waitUntil([&] { return false; }, timeoutMs);
        return exitCode();
    }

    // Ends the program if it still runs; its exit code as in wait().
    int stop() {
        if (running()) {
            kill(pid_, SIGTERM);
            waitUntil([&] { return false; }, 10000);
            if (!reaped()) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status_, 0);
                done_ = true;
            }
        }
        return exitCode();
    }

    int exitCode() const { return done_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    bool reaped() {
        if (!done_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
        return done_;
    }
    // Polls `ready` until it holds (true) or the program ends or the deadline passes (false).
    template <typename Ready>
    bool waitUntil(Ready ready, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ready()) return true;
            if (!started() || reaped()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string log_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool done_ = false;
};

struct ProgramResult {
    int exitCode;        // -1 when it did not end normally in time
    std::string output;  // stdout and stderr
};

// Runs a program to its end.
inline ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args = {},
                                int timeoutMs = 60000) {
    RunningProgram program(path, args);
    int code = program.wait(timeoutMs);
    program.stop();
    return {code, program.output()};
}

}  // namespace guitest
