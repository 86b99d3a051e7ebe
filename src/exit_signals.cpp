#include "exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "dongle_log.h"

namespace exitsignals {
namespace {

const int kSignals[] = {SIGTERM, SIGINT};
const unsigned char kStop = 0;

std::atomic<int> g_writeFd{-1};

struct Watcher {
    int readFd = -1;
    int writeFd = -1;
    Poster post;
    std::function<void()> flush;
    int waitMs = 0;
    struct sigaction former[sizeof(kSignals) / sizeof(kSignals[0])];
    std::thread thread;
};

std::mutex g_mutex;  // guards g_watcher: install and uninstall run on fcitx's main thread
std::unique_ptr<Watcher> g_watcher;

// Only async-signal-safe calls here: one byte into the pipe.
void onSignal(int signo) {
    const int saved = errno;
    const int fd = g_writeFd.load();
    const unsigned char byte = static_cast<unsigned char>(signo);
    if (fd >= 0) {
        ssize_t n = write(fd, &byte, 1);
        (void)n;
    }
    errno = saved;
}

// Waits at most waitMs for the flush to have run where `post` runs it.
void flushBeforeTheEnd(Watcher& w) {
    auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto done = std::make_shared<bool>(false);
    // The task may outlive this wait (and the watcher): it holds its own copies.
    const std::function<void()> flush = w.flush;
    const bool posted = w.post([flush, state, done] {
        flush();
        std::lock_guard<std::mutex> lock(state->first);
        *done = true;
        state->second.notify_all();
    });
    if (!posted) {
        DONGLELOG_ERROR("exitsignals | the learned words and settings cannot be written: no main loop");
        return;
    }
    std::unique_lock<std::mutex> lock(state->first);
    if (!state->second.wait_for(lock, std::chrono::milliseconds(w.waitMs), [done] { return *done; })) {
        DONGLELOG_ERROR("exitsignals | the learned words and settings were not written within %d ms",
                        w.waitMs);
    }
}

void restoreFormer(const Watcher& w) {
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        sigaction(kSignals[i], &w.former[i], nullptr);
    }
}

void watch(Watcher* w) {
    for (;;) {
        unsigned char byte = kStop;
        const ssize_t n = read(w->readFd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == kStop) return;
        DONGLELOG_INFO("exitsignals | signal %d: writing the learned words and settings before fcitx ends",
                       byte);
        flushBeforeTheEnd(*w);
        restoreFormer(*w);
        kill(getpid(), byte);
        return;
    }
}

}  // namespace

int install(Poster post, std::function<void()> flush, int waitMs) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_watcher) return 0;
    std::unique_ptr<Watcher> w(new Watcher);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        DONGLELOG_ERROR("exitsignals | pipe failed, errno:%d", errno);
        return -1;
    }
    w->readFd = fds[0];
    w->writeFd = fds[1];
    w->post = std::move(post);
    w->flush = std::move(flush);
    w->waitMs = waitMs;
    g_writeFd.store(w->writeFd);
    struct sigaction ours = {};
    ours.sa_handler = onSignal;
    ours.sa_flags = SA_RESTART;
    sigemptyset(&ours.sa_mask);
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        sigaction(kSignals[i], &ours, &w->former[i]);
    }
    w->thread = std::thread(watch, w.get());
    g_watcher = std::move(w);
    return 0;
}

void uninstall() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_watcher) return;
    restoreFormer(*g_watcher);
    ssize_t n = write(g_watcher->writeFd, &kStop, 1);
    (void)n;
    g_watcher->thread.join();
    g_writeFd.store(-1);
    close(g_watcher->readFd);
    close(g_watcher->writeFd);
    g_watcher.reset();
}

}  // namespace exitsignals
