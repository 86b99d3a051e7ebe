// The built program, started twice on the offscreen platform with the same
// TMPDIR: the second start reports the running one and ends with 0; a
// termination signal ends the first one normally and keeps its row. The
// password database is redirected with nss_wrapper, so the program's home
// (store, crash dumps) is a private folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class Program {
public:
    Program(const std::vector<std::string>& env, const std::string& output) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> envp;
            for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(SYMBOLPAD_BIN), nullptr};
            execve(SYMBOLPAD_BIN, argv, envp.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    bool running() { return !poll(); }
    // Waits for the end; false when the deadline passes.
    bool finish() {
        return eventually([this] { return poll(); });
    }
    bool exitedWith(int code) const { return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == code; }
    int status() const { return status_; }
    pid_t pid() const { return pid_; }

private:
    bool poll() {
        if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

TEST(symbolpadProgram, SecondStartReportsTheFirstAndTerminationKeepsTheRow) {
    testsupport::TempDir root;
    const std::string home = root.file("home"), tmp = root.file("tmp");
    for (const std::string& dir : {home, tmp, home + "/.config", home + "/.config/tavrin"})
        ASSERT_EQ(0, mkdir(dir.c_str(), 0700)) << dir;
    testsupport::writeFile(root.file("passwd"), "kestime:x:" + std::to_string(getuid()) + ":" +
                                                    std::to_string(getgid()) + ":kestime:" + home +
                                                    ":/bin/sh\n");
    testsupport::writeFile(root.file("group"), "kestime:x:" + std::to_string(getgid()) + ":\n");
    const std::string store = home + "/.config/tavrin/usersymbol.bin";
    testsupport::writeFile(store, "[usesymbol]\nsymbols=① ② ①\n");

    std::vector<std::string> env;
    std::string asanOptions = "verify_asan_link_order=0";
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "ASAN_OPTIONS") asanOptions = entry.substr(entry.find('=') + 1) + ":" + asanOptions;
        if (name == "HOME" || name == "TMPDIR" || name == "XDG_RUNTIME_DIR" || name == "QT_QPA_PLATFORM" ||
            name == "LD_PRELOAD" || name.rfind("NSS_WRAPPER", 0) == 0 || name == "ASAN_OPTIONS" ||
            name == "DISPLAY" || name == "WAYLAND_DISPLAY")
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("TMPDIR=" + tmp);
    env.push_back("XDG_RUNTIME_DIR=" + tmp);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(std::string("LD_PRELOAD=") + NSS_WRAPPER_LIB);
    env.push_back("NSS_WRAPPER_PASSWD=" + root.file("passwd"));
    env.push_back("NSS_WRAPPER_GROUP=" + root.file("group"));
    env.push_back("ASAN_OPTIONS=" + asanOptions);
    env.push_back(std::string("LSAN_OPTIONS=suppressions=") + LSAN_SUPPRESSIONS);

    Program first(env, root.file("first.out"));
    const std::string log = home + "/.cache/tavrin/ime/symbolpad.log";
    ASSERT_TRUE(eventually([&] {
        return testsupport::readFile(log).find("main | symbolpad window shown") != std::string::npos ||
               !first.running();
    }));
    ASSERT_TRUE(first.running()) << testsupport::readFile(root.file("first.out"));

    Program second(env, root.file("second.out"));
    ASSERT_TRUE(second.finish());
    const std::string said = testsupport::readFile(root.file("second.out"));
    EXPECT_TRUE(second.exitedWith(0)) << second.status() << "\n" << said;
    EXPECT_NE(std::string::npos, said.find("\"symbolpad is already running!\"")) << said;
    EXPECT_TRUE(first.running());

    // A termination signal ends the event loop normally; the row is written.
    ASSERT_EQ(0, kill(first.pid(), SIGTERM));
    ASSERT_TRUE(first.finish());
    EXPECT_TRUE(first.exitedWith(0)) << first.status() << "\n"
                                     << testsupport::readFile(root.file("first.out"));
    const std::string stored = testsupport::readFile(store);
    EXPECT_NE(std::string::npos, stored.find("symbols=① ②\n")) << stored;
    // The crash-dump folder went into the redirected home as well.
    EXPECT_TRUE(testsupport::fileExists(home + "/.cache/tavrin/dump/symbolpad"));
}

}  // namespace
