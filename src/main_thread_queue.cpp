/*
 * Lets other threads hand tasks to fcitx's main thread. post appends a task under the mutex and
 * bumps an eventfd counter; drain clears the counter and runs a swapped-out batch. A main loop
 * must be attached first, either through attachWatch when the eventfd exists, or through
 * attachTimeout, which polls every 20 ms with a re-added fcitx timeout. Posts made before
 * attaching or after detach are refused.
 */
#include "main_thread_queue.h"

#include <fcitx/instance.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "dongle_log.h"

namespace {
// The fallback timeout's period: short enough for typing-speed commits.
const long kFallbackMilli = 20;
}  // namespace

MainThreadQueue& MainThreadQueue::instance() {
    static MainThreadQueue queue;
    return queue;
}

// The eventfd is non-blocking, so clearSignal's read returns at once on an empty counter. If
// creation fails, eventFd_ stays negative and only the timeout path can attach.
MainThreadQueue::MainThreadQueue() {
    eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0) DONGLELOG_ERROR("MainThreadQueue::MainThreadQueue | eventfd errno:%d", errno);
}

MainThreadQueue::~MainThreadQueue() {
    if (eventFd_ >= 0) close(eventFd_);
}

// Refuses and drops the task when neither mode is attached. The write runs outside the lock: a
// drain that runs between push and write leaves the counter at 1 with an empty queue, which costs
// one empty drain.
bool MainThreadQueue::post(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!watched_ && !timed_) {
            DONGLELOG_WARN("MainThreadQueue::post | no main loop attached, task dropped");
            return false;
        }
        tasks_.push_back(std::move(task));
    }
    if (eventFd_ >= 0) {
        uint64_t one = 1;
        // A full counter (never reached in practice) still leaves the fd readable.
        ssize_t n = write(eventFd_, &one, sizeof(one));
        (void)n;
    }
    return true;
}

void MainThreadQueue::attachWatch(_FcitxInstance* instance) {
    std::lock_guard<std::mutex> lock(mutex_);
    instance_ = instance;
    // The queue counts as watched only with a working eventfd; otherwise a later attachTimeout can
    // still take over.
    watched_ = eventFd_ >= 0;
}

void MainThreadQueue::attachTimeout(_FcitxInstance* instance) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns at once when either mode is already on, so the timeout is added only once.
        if (watched_ || timed_) return;
        instance_ = instance;
        timed_ = true;
    }
    DONGLELOG_WARN("MainThreadQueue::attachTimeout | main-loop add-on not loaded, polling every %ld ms",
                   kFallbackMilli);
    FcitxInstanceAddTimeout(instance, kFallbackMilli, &MainThreadQueue::onTimeout, this);
}

// Drops pending tasks; the timeout is removed after the lock is released.
void MainThreadQueue::detach() {
    _FcitxInstance* instance = nullptr;
    bool timed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        instance = instance_;
        timed = timed_;
        watched_ = false;
        timed_ = false;
        instance_ = nullptr;
        tasks_.clear();
    }
    if (timed && instance) FcitxInstanceRemoveTimeoutByFunc(instance, &MainThreadQueue::onTimeout);
}

bool MainThreadQueue::attached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return watched_ || timed_;
}

size_t MainThreadQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

void MainThreadQueue::clearSignal() {
    if (eventFd_ < 0) return;
    uint64_t count = 0;
    ssize_t n = read(eventFd_, &count, sizeof(count));
    (void)n;
}

// The signal is cleared before the swap, so a post during the batch signals again and leads to
// another drain.
void MainThreadQueue::drain() {
    clearSignal();
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(tasks_);
    }
    // Tasks run without the lock, so a task may post again.
    for (Task& task : batch) {
        // An exception is logged and the rest of the batch still runs.
        try {
            task();
        } catch (const std::exception& ex) {
            DONGLELOG_ERROR("MainThreadQueue::drain | task threw: %s", ex.what());
        } catch (...) {
            DONGLELOG_ERROR("MainThreadQueue::drain | task threw");
        }
    }
}

void MainThreadQueue::onTimeout(void* arg) {
    MainThreadQueue* self = static_cast<MainThreadQueue*>(arg);
    self->drain();
    _FcitxInstance* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        // The timeout is re-added after each run only while timed_ holds, so detach ends the chain
        // by clearing it.
        if (self->timed_) instance = self->instance_;
    }
    if (instance) FcitxInstanceAddTimeout(instance, kFallbackMilli, &MainThreadQueue::onTimeout, self);
}
