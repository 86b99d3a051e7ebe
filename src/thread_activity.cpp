#include "thread_activity.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The file of a thread's entry in /proc ("self": this process); -1 when it cannot be opened.
int openTaskFile(const char* process, long tid, const char* name) {
    char path[96];
    snprintf(path, sizeof(path), "/proc/%s/task/%ld/%s", process, tid, name);
    return open(path, O_RDONLY | O_CLOEXEC);
}

// The file's text from its start (a /proc file is made anew at each read); empty on failure.
size_t readFromStart(int fd, char* text, size_t size) {
    if (fd < 0 || size == 0) return 0;
    const ssize_t n = pread(fd, text, size - 1, 0);
    const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
    text[got] = '\0';
    return got;
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

bool ThreadActivity::watchCallingThread() {
    forget();
    // Kept open: a look costs a read, and the thread's entry is read from other
    // threads, which could not name it by their own "self".
    const long tid = static_cast<long>(syscall(SYS_gettid));
    schedstatFd_ = openTaskFile("self", tid, "schedstat");
    statFd_ = openTaskFile("self", tid, "stat");
    cpuKnown_ = pthread_getcpuclockid(pthread_self(), &cpuClock_) == 0;
    return schedstatFd_ >= 0 || statFd_ >= 0 || cpuKnown_;
}

bool ThreadActivity::watchProcess(pid_t pid) {
    forget();
    const std::string process = std::to_string(pid);
    schedstatFd_ = openTaskFile(process.c_str(), pid, "schedstat");
    statFd_ = openTaskFile(process.c_str(), pid, "stat");
    cpuKnown_ = clock_getcpuclockid(pid, &cpuClock_) == 0;
    return schedstatFd_ >= 0 || statFd_ >= 0 || cpuKnown_;
}

void ThreadActivity::forget() {
    closeFd(schedstatFd_);
    closeFd(statFd_);
    cpuKnown_ = false;
}

ThreadLook ThreadActivity::look() const {
    ThreadLook look;
    look.at = std::chrono::steady_clock::now();
    look.runnable = runnable();
    readTimes(look);
    return look;
}

void ThreadActivity::readTimes(ThreadLook& look) const {
    char text[128];
    unsigned long long ran = 0, waited = 0;
    if (readFromStart(schedstatFd_, text, sizeof(text)) && sscanf(text, "%llu %llu", &ran, &waited) == 2) {
        look.ran = std::chrono::nanoseconds(ran);
        look.waited = std::chrono::nanoseconds(waited);
        return;
    }
    timespec used{};
    if (!cpuKnown_ || clock_gettime(cpuClock_, &used) != 0) return;
    look.ran = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

bool ThreadActivity::runnable() const {
    char text[512];
    if (!readFromStart(statFd_, text, sizeof(text))) return false;
    // "<tid> (<name>) <state> ...": the name may hold spaces and brackets.
    const char* end = strrchr(text, ')');
    return end && end[1] == ' ' && end[2] == 'R';
}
