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

// Those of fcitx's own handler, as tried on the fcitx the module runs in; the
// ones it ignores (SIGPIPE, SIGALRM, SIGUSR2, SIGWINCH) and the faults are not.
const int kSignals[] = {SIGHUP,  SIGINT, SIGQUIT, SIGUSR1, SIGTERM,   SIGSTKFLT, SIGTTIN,
                        SIGTTOU, SIGURG, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
const size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
const unsigned char kStop = 0;

std::atomic<int> g_writeFd{-1};

// What the watcher waits on once a signal came: the flush, or the module's own end.
struct FlushState {
    std::mutex mutex;
    std::condition_variable changed;
    bool flushed = false;
    bool moduleEnded = false;
};

struct Watcher {
    int readFd = -1;
    int writeFd = -1;
    Poster post;
    std::function<void()> flush;
    int waitMs = 0;
    struct sigaction former[kSignalCount];
    bool ours[kSignalCount] = {};  // our handler is in front of the former one
    // Shared with the posted flush, which may outlive the watcher.
    std::shared_ptr<FlushState> state = std::make_shared<FlushState>();
    std::thread thread;
};

std::mutex g_mutex;  // guards g_watcher: install and uninstall run on fcitx's main thread
std::unique_ptr<Watcher> g_watcher;

// Only async-signal-safe calls here: one byte into the pipe. The pipe does not
// block: the watcher reads only the first signal, and a byte lost to a full
// pipe is one more signal of the same end.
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

// Whether the disposition in place ends the process when the signal comes.
bool endsTheProcess(int signo, const struct sigaction& action) {
    if (action.sa_handler == SIG_IGN) return false;
    if (action.sa_handler != SIG_DFL) return true;
    return signo != SIGURG && signo != SIGTTIN && signo != SIGTTOU;
}

void putInFront(Watcher& w) {
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], nullptr, &w.former[i]) != 0 || !endsTheProcess(kSignals[i], w.former[i])) {
            continue;
        }
        struct sigaction ours = {};
        ours.sa_handler = onSignal;
        // A read or write at the terminal from the background raises SIGTTIN or
        // SIGTTOU again each time it is restarted: it fails instead.
        const bool jobControl = kSignals[i] == SIGTTIN || kSignals[i] == SIGTTOU;
        ours.sa_flags = jobControl ? 0 : SA_RESTART;
        sigemptyset(&ours.sa_mask);
        w.ours[i] = sigaction(kSignals[i], &ours, nullptr) == 0;
    }
}

void restoreFormer(const Watcher& w) {
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (w.ours[i]) sigaction(kSignals[i], &w.former[i], nullptr);
    }
}

// Waits at most waitMs for the flush to have run where `post` runs it.
void flushBeforeTheEnd(Watcher& w) {
    const std::shared_ptr<FlushState> state = w.state;
    const std::function<void()> flush = w.flush;
    const bool posted = w.post([flush, state] {
        flush();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->flushed = true;
        state->changed.notify_all();
    });
    if (!posted) {
        DONGLELOG_ERROR("exitsignals | the learned words and settings cannot be written: no main loop");
        return;
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->changed.wait_for(lock, std::chrono::milliseconds(w.waitMs),
                                 [&state] { return state->flushed || state->moduleEnded; })) {
        DONGLELOG_ERROR("exitsignals | the learned words and settings were not written within %d ms",
                        w.waitMs);
    } else if (!state->flushed) {
        DONGLELOG_INFO("exitsignals | the learned words and settings were written by the module's own end");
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
        // Signals that come meanwhile only reach the pipe, which is read no more.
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
    fcntl(w->writeFd, F_SETFL, O_NONBLOCK);
    w->post = std::move(post);
    w->flush = std::move(flush);
    w->waitMs = waitMs;
    g_writeFd.store(w->writeFd);
    putInFront(*w);
    w->thread = std::thread(watch, w.get());
    g_watcher = std::move(w);
    return 0;
}

void uninstall() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_watcher) return;
    restoreFormer(*g_watcher);
    {
        FlushState& state = *g_watcher->state;
        std::lock_guard<std::mutex> flushLock(state.mutex);
        state.moduleEnded = true;
        state.changed.notify_all();
    }
    ssize_t n = write(g_watcher->writeFd, &kStop, 1);
    (void)n;
    g_watcher->thread.join();
    g_writeFd.store(-1);
    close(g_watcher->readFd);
    close(g_watcher->writeFd);
    g_watcher.reset();
}

}  // namespace exitsignals
