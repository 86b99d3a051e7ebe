/*
 * Runs a hashed timing wheel: slots hold lists of shared tasks, m_timerMap maps each key to its
 * slot, and _mutex guards both along with curIndex. AddTask places a task by its delay; each tick,
 * from timerLoop every interval seconds or from a caller, runs the current slot's due tasks and
 * advances curIndex, and a cyclic wheel places run tasks again by the same delay. InitTimerWheel
 * must come first; Stop ends the thread through a separate stop mutex and condition variable.
 */
#include "timewheel.h"

#include <chrono>

TimeWheel::~TimeWheel() { Stop(); }

int TimeWheel::InitTimerWheel(int interval, int slotNum, bool cycle, bool startThread) {
    if (interval < 1 || slotNum < 1) return -1;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        if (!m_slots.empty()) return -1;  // one start per wheel
        this->interval = interval;
        this->slotNum = slotNum;
        m_bCycleTask = cycle;
        m_slots.assign(slotNum, std::list<TaskPtr>());
    }
    if (startThread) thread_ = std::thread(&TimeWheel::timerLoop, this);
    return 0;
}

int TimeWheel::AddTask(int delay, const std::string& key, TaskFunc func) {
    if (delay < 0 || key.empty()) return -1;
    auto task = std::make_shared<Task>();
    task->delay = delay;
    task->exec = std::move(func);
    task->key = key;
    std::lock_guard<std::mutex> guard(_mutex);
    if (m_slots.empty()) return -1;
    addTask(task);
    return 0;
}

int TimeWheel::RemoveTask(const std::string& key) {
    if (key.empty()) return -1;
    std::lock_guard<std::mutex> guard(_mutex);
    auto found = m_timerMap.find(key);
    if (found == m_timerMap.end()) return -1;
    m_slots[found->second].remove_if([&](const TaskPtr& t) { return t->key == key; });
    m_timerMap.erase(found);
    return 0;
}

void TimeWheel::Stop() {
    {
        std::lock_guard<std::mutex> guard(stopMutex_);
        stop_ = true;
    }
    stopCv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int TimeWheel::currentIndex() {
    std::lock_guard<std::mutex> guard(_mutex);
    return curIndex;
}

size_t TimeWheel::taskCount() {
    std::lock_guard<std::mutex> guard(_mutex);
    size_t count = 0;
    for (const auto& slot : m_slots) count += slot.size();
    return count;
}

// Called with _mutex held.
void TimeWheel::getPosAndCircle(int delay, int* pos, int* circle) const {
    // The delay is cut to whole ticks, then split into full rounds and an offset from the current
    // slot, e.g. interval 1, 4 slots, curIndex 3, delay 6: ticks 6, circle 1, pos (3+6)%4 = 1.
    const int ticks = delay / interval;
    *circle = ticks / slotNum;
    *pos = (curIndex + ticks) % slotNum;
}

// Called with _mutex held.
void TimeWheel::addTask(const TaskPtr& task) {
    int pos = 0;
    int circle = 0;
    getPosAndCircle(task->delay, &pos, &circle);
    task->cycleNum = circle;
    m_slots[pos].push_back(task);
    m_timerMap[task->key] = pos;
}

// Called with _mutex held.
void TimeWheel::scanAndRunTask() {
    auto& slot = m_slots[curIndex];
    // Re-armed tasks are placed after the scan: a task that lands in this very
    // slot again must wait a full round, not run twice in one tick.
    std::vector<TaskPtr> rearm;
    for (auto it = slot.begin(); it != slot.end();) {
        const TaskPtr task = *it;
        if (task->cycleNum >= 1) {
            --task->cycleNum;
            ++it;
            continue;
        }
        // The task runs with _mutex held, so it must not call AddTask or RemoveTask on this wheel,
        // which would lock the same mutex again.
        if (task->exec) task->exec();
        it = slot.erase(it);
        m_timerMap.erase(task->key);
        if (m_bCycleTask) rearm.push_back(task);
    }
    for (const auto& task : rearm) addTask(task);
}

void TimeWheel::tickHandler() {
    std::lock_guard<std::mutex> guard(_mutex);
    if (m_slots.empty()) return;
    scanAndRunTask();
    curIndex = (curIndex + 1) % slotNum;
}

void TimeWheel::timerLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(stopMutex_);
            // With a predicate, wait_for returns true only once stop_ is set, so a stop ends the
            // loop at once instead of after the interval.
            if (stopCv_.wait_for(lock, std::chrono::seconds(interval), [this] { return stop_; })) return;
        }
        tickHandler();
    }
}
