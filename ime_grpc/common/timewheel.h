// A small hashed timing wheel with a thread of its own: runs named tasks after a
// delay and, on a cyclic wheel, again and again with the delay as period. The
// panel IPC client keeps one heartbeat task per connected client name on it.
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

typedef std::function<void()> TaskFunc;

struct Task {
    int delay = 0;     // delay and, on a cyclic wheel, period, in the wheel's unit
    int cycleNum = 0;  // full rounds still to pass before the task runs
    TaskFunc exec;
    std::string key;
};
typedef std::shared_ptr<Task> TaskPtr;

class TimeWheel {
public:
    TimeWheel() = default;
    // Stops and joins the wheel thread, then frees the tasks.
    ~TimeWheel();
    TimeWheel(const TimeWheel&) = delete;
    TimeWheel& operator=(const TimeWheel&) = delete;

    // -1 when interval or slotNum is below 1 or the wheel was already started.
    // `startThread` false leaves ticking to the caller (tickHandler), which lets
    // tests drive the wheel tick by tick.
    int InitTimerWheel(int interval, int slotNum, bool cycle, bool startThread = true);
    // -1 for a negative delay, an empty key or a wheel without slots.
    int AddTask(int delay, const std::string& key, TaskFunc func);
    // -1 when the key is empty or has no task.
    int RemoveTask(const std::string& key);
    // Ends the wheel thread (waits for a running tick); tasks stay in place.
    void Stop();

    // One tick: runs the due tasks of the current slot and advances it.
    void tickHandler();
    int currentIndex();
    size_t taskCount();

private:
    void addTask(const TaskPtr& task);
    void getPosAndCircle(int delay, int* pos, int* circle) const;
    void scanAndRunTask();
    void timerLoop();

    std::vector<std::list<TaskPtr>> m_slots;  // empty until InitTimerWheel
    std::unordered_map<std::string, int> m_timerMap;
    std::mutex _mutex;
    int interval = 0;
    int curIndex = 0;
    int slotNum = 0;
    bool m_bCycleTask = false;

    // The wheel thread and its stop signal.
    std::thread thread_;
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stop_ = false;
};
