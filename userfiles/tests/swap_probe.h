// The account probe (account_swap_probe) run by a test: a process in a home
// of its own, or sharing one, that serves one request after the other, each
// in a child of its own, with the file step counter preloaded. The test
// defines KESTIME_FILE_STEP_STOP and KESTIME_PROGRAM_ACCOUNT_SWAP_PROBE.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <string>
#include <vector>

#include "fake_nimbo.h"
#include "test_support.h"

extern char** environ;

namespace swapprobe {

// The account the probes log in with.
constexpr char kPhone[] = "13800138000";
constexpr char kPassword[] = "Secret#4711";

// The fake online service with the account, whose login downloads the
// user-data items `items` (JSON), the library's settings in this process's
// environment (the probes inherit them) pointing at it.
class AccountService {
public:
    testing::AssertionResult start(const std::string& items) {
        if (!fake_.start()) return testing::AssertionFailure() << fake_.error();
        for (const char* key : {"NIMBO_ACCOUNT_HOST", "NIMBO_RESOURCE_HOST"})
            env_.push_back(std::make_unique<testsupport::ScopedEnv>(key, fake_.httpsHost().c_str()));
        env_.push_back(std::make_unique<testsupport::ScopedEnv>("NIMBO_CA_FILE", fake_.certFile().c_str()));
        if (!fake_.seedAccounts(std::string("[{\"username\": \"") + kPhone + "\", \"password\": \"" +
                                kPassword + "\", \"nickname\": \"N\"}]") ||
            !fake_.script("1009", "[{\"items\": " + items + "}]"))
            return testing::AssertionFailure() << "the fake did not take the account";
        return testing::AssertionSuccess();
    }
    FakeNimbo& fake() { return fake_; }

private:
    FakeNimbo fake_;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
};

inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(folder))
                                .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        names.push_back(n.toStdString());
    return names;
}

inline std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

struct ProbeRun {
    std::string end;  // "killed", "ok" or "failed"
    std::string out;
    bool killed() const { return end == "killed"; }
    bool clean() const { return end == "ok"; }
};

// The probe in a home of its own, serving one request after the other, each
// in a child of its own, with the step counter preloaded and this test's
// environment otherwise.
class Probe {
public:
    explicit Probe(const std::string& home) : folder_(home + "/.config/tavrin") {
        for (const char* dir : {"/.config/tavrin", "/.cache/tavrin/ime"})
            QDir().mkpath(QString::fromStdString(home + dir));
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("HOME=", 0) != 0) env.push_back(entry);
        }
        const char* preload = getenv("LD_PRELOAD");
        env.push_back(std::string("LD_PRELOAD=") + (preload && *preload ? std::string(preload) + ":" : "") +
                      KESTIME_FILE_STEP_STOP);
        env.push_back("HOME=" + home);
        env.push_back("KESTIME_STEP_FOLDER=" + folder_);
        std::string program = KESTIME_PROGRAM_ACCOUNT_SWAP_PROBE;
        char* argv[] = {&program[0], nullptr};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        requests_ = fdopen(in[1], "w");
        replies_ = fdopen(out[0], "r");
    }
    ~Probe() {
        // A case that ended early leaves no process held, which the probe
        // would wait for.
        if (holding_ && heldPid_ <= 0) held();
        if (heldPid_ > 0) ::kill(heldPid_, SIGKILL);
        if (requests_) fclose(requests_);
        if (replies_) fclose(replies_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    const std::string& folder() const { return folder_; }
    std::string home() const {
        return folder_.substr(0, folder_.size() - std::string("/.config/tavrin").size());
    }
    std::string at(const std::string& name) const { return folder_ + "/" + name; }
    bool exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(at(name))); }

    // Starts `ops`, stopped before file-changing call `stop` (0: never),
    // logging the calls to `log` when given; receive() waits for the end.
    void send(const std::vector<std::string>& ops, long stop = 0, const std::string& log = "-") {
        request(std::to_string(stop), ops, log);
    }
    // Starts `ops` with the disk full from file-changing call `from` on;
    // `noRoom`: not even within a file.
    void sendFull(const std::vector<std::string>& ops, long from, bool noRoom) {
        request((noRoom ? "x" : "-") + std::to_string(from), ops, "-");
    }
    // Starts `ops` with file-changing call `at` failing (EIO), logging the
    // calls to `log` when given.
    void sendFailing(const std::vector<std::string>& ops, long at, const std::string& log = "-") {
        request("f" + std::to_string(at), ops, log);
    }
    // Starts `ops`, held before file-changing call `at` until held() gives
    // the process that holds and it is continued.
    void sendHeld(const std::vector<std::string>& ops, long at) {
        request("h" + std::to_string(at), ops, "-");
        holding_ = true;
    }
    // The process held, or -1 when the ops ended first (receive() then
    // gives the end).
    pid_t held() {
        char line[4096];
        while (replies_ && fgets(line, sizeof line, replies_)) {
            const std::string text(line);
            if (text.rfind("held ", 0) == 0) return heldPid_ = static_cast<pid_t>(std::stol(text.substr(5)));
            early_ += text;
            if (text.rfind("end ", 0) == 0) break;
        }
        holding_ = false;
        return -1;
    }
    // The held process goes on.
    bool proceed() {
        const pid_t pid = heldPid_;
        heldPid_ = -1;
        holding_ = false;
        return pid > 0 && ::kill(pid, SIGCONT) == 0;
    }
    ProbeRun receive() {
        ProbeRun run;
        std::string pending;
        std::swap(pending, early_);
        char line[4096];
        for (;;) {
            std::string text;
            const size_t eol = pending.find('\n');
            if (eol != std::string::npos) {
                text = pending.substr(0, eol + 1);
                pending.erase(0, eol + 1);
            } else if (replies_ && fgets(line, sizeof line, replies_)) {
                text = line;
            } else {
                break;
            }
            if (text.rfind("end ", 0) == 0) {
                run.end = text.substr(4, text.size() - 5);
                break;
            }
            run.out += text;
        }
        return run;
    }
    // An answer waits to be read (a request sent has ended, or printed).
    bool replyReady() const {
        if (!replies_) return false;
        pollfd fd{fileno(replies_), POLLIN, 0};
        return !early_.empty() || ::poll(&fd, 1, 0) > 0;
    }
    ProbeRun run(const std::vector<std::string>& ops, long stop = 0, const std::string& log = "-") {
        send(ops, stop, log);
        return receive();
    }

private:
    void request(const std::string& stop, const std::vector<std::string>& ops, const std::string& log) {
        if (!requests_) return;
        std::string request = stop + " " + log;
        for (const std::string& op : ops) request += " " + op;
        fprintf(requests_, "%s\n", request.c_str());
        fflush(requests_);
    }

    std::string folder_;
    std::string early_;  // read by held() before the end
    bool holding_ = false;
    pid_t heldPid_ = -1;
    pid_t pid_ = -1;
    FILE* requests_ = nullptr;
    FILE* replies_ = nullptr;
};

}  // namespace swapprobe
