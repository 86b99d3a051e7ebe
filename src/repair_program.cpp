#include "repair_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "dongle_log.h"

extern char** environ;

namespace {

// Children ended by a stop and not gone yet (a rename stuck on a hung disk
// ends only when the disk answers): reaped, without waiting, at later runs.
std::mutex endedMutex;
std::vector<pid_t> endedChildren;

void reapEnded() {
    std::lock_guard<std::mutex> lock(endedMutex);
    for (auto it = endedChildren.begin(); it != endedChildren.end();) {
        const pid_t got = waitpid(*it, nullptr, WNOHANG);
        it = (got == 0) ? it + 1 : endedChildren.erase(it);
    }
}

void endChild(pid_t pid) {
    kill(pid, SIGKILL);
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    std::lock_guard<std::mutex> lock(endedMutex);
    endedChildren.push_back(pid);
}

// The child's ends of two pipes as its standard output and error, nothing
// else of fcitx's open, its signals as a new program has them.
int spawnChild(const char* program, int out, int err, pid_t* pid) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, out, 1);
    posix_spawn_file_actions_adddup2(&files, err, 2);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    const int rc = posix_spawn(pid, program, &files, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    return rc;
}

void logLine(const std::string& line) {
    std::string text;
    switch (userfiles::readLogLine(line, &text)) {
        case userfiles::LogLevel::Info:
            DONGLELOG_INFO("repair | %s", text.c_str());
            break;
        case userfiles::LogLevel::Warning:
            DONGLELOG_WARN("repair | %s", text.c_str());
            break;
        case userfiles::LogLevel::Error:
            DONGLELOG_ERROR("repair | %s", text.c_str());
            break;
    }
}

// The child's output as it comes: its report whole, its log line by line.
class ChildOutput {
public:
    // Reads what is there from `fd` (0: its standard output, 1: its error); false at its end.
    bool read(int which, int fd) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof(buf))) < 0 && errno == EINTR) {
        }
        if (n <= 0) {
            if (which == 1 && !log_.empty()) logLine(log_);
            log_.clear();
            return false;
        }
        if (which == 0) {
            report_.append(buf, static_cast<size_t>(n));
            return true;
        }
        log_.append(buf, static_cast<size_t>(n));
        for (size_t eol; (eol = log_.find('\n')) != std::string::npos; log_.erase(0, eol + 1))
            logLine(log_.substr(0, eol));
        return true;
    }
    const std::string& report() const { return report_; }

private:
    std::string report_;
    std::string log_;  // a line not ended yet
};

// Reads the child's pipes until both end; false when stopped first (woken,
// or the watch found no progress).
bool readToEnd(int out, int err, int wakeFd, ChildOutput& output, const RepairWatch& watch) {
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // Without looks to take, only the child's output or the wake end a wait.
    const int timeout = watch.goesOn ? static_cast<int>(watch.lookEvery.count()) : -1;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const int n = poll(fds, 3, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && watch.goesOn()) continue;
        if (n <= 0 || (fds[2].revents & POLLIN)) return false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            if (!output.read(i, fds[i].fd)) fds[i].fd = -1;
            if (watch.output) watch.output();
        }
    }
    return true;
}

std::string endOf(int status) {
    if (WIFSIGNALED(status)) return "it ended by signal " + std::to_string(WTERMSIG(status));
    return "it ended with status " + std::to_string(WEXITSTATUS(status));
}

RepairRun waitForChild(pid_t pid, int out, int err, int wakeFd, const RepairWatch& watch) {
    RepairRun run;
    ChildOutput output;
    const bool whole = readToEnd(out, err, wakeFd, output, watch);
    if (!whole) {
        endChild(pid);
        run.end = RepairRun::Stopped;
        run.why = "it was ended before its end";
        return run;
    }
    // Both its pipes are closed: it is ending.
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (userfiles::readReport(output.report(), &run.report)) {
        run.end = RepairRun::Reported;
        return run;
    }
    run.why = got == pid ? endOf(status) + " without a whole report" : "its report was cut short";
    return run;
}

}  // namespace

RepairRun runRepairProgram(const char* program, int wakeFd, const RepairWatch& watch) {
    reapEnded();
    RepairRun run;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        run.why = "no pipe, errno " + std::to_string(errno);
        return run;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        run.why = "no pipe, errno " + std::to_string(errno);
        close(out[0]);
        close(out[1]);
        return run;
    }
    pid_t pid = -1;
    const int spawned = spawnChild(program, out[1], err[1], &pid);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        run.why = std::string(program) + " could not be started, errno " + std::to_string(spawned);
    } else {
        DONGLELOG_INFO("repair | %s runs, pid %d", program, static_cast<int>(pid));
        if (watch.started) watch.started(pid);
        run = waitForChild(pid, out[0], err[0], wakeFd, watch);
        if (watch.ended) watch.ended();
    }
    close(out[0]);
    close(err[0]);
    return run;
}
