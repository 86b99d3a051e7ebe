// The hand-over of work to fcitx's main thread. fcitx 4 runs its callbacks on
// one thread and takes no lock, so anything that arrives on another thread
// (panel commands, voice results) and wants to touch fcitx or the key session
// posts a task here. Posting never blocks the sender: the task is queued and an
// event fd is signalled; fcitx's main loop watches that fd through the module's
// small main-loop add-on and runs the tasks in order. When that add-on is not
// loaded, a re-arming fcitx timeout drains the queue instead.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

struct _FcitxInstance;

class MainThreadQueue {
public:
    typedef std::function<void()> Task;

    static MainThreadQueue& instance();

    // Queues a task for fcitx's main thread. false when no main loop is attached
    // yet (the task is dropped: nothing could ever run it safely).
    bool post(Task task);

    // Main-loop add-on: the fd to watch and the drain to run when it is readable.
    int eventFd() const { return eventFd_; }
    void attachWatch(_FcitxInstance* instance);
    void detach();
    // Fallback when the add-on is not loaded: a timeout that re-arms itself.
    void attachTimeout(_FcitxInstance* instance);
    bool attached() const;

    // Runs every queued task; called on fcitx's main thread only.
    void drain();

    // For tests: the number of tasks waiting.
    size_t pending() const;

    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

private:
    MainThreadQueue();
    ~MainThreadQueue();
    void clearSignal();
    static void onTimeout(void* arg);

    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
    int eventFd_ = -1;
    _FcitxInstance* instance_ = nullptr;
    bool watched_ = false;  // the add-on watches eventFd_
    bool timed_ = false;    // the fallback timeout runs
};
