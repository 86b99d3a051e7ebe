// The settings program's one way to the online-service library from the GUI
// thread: each call runs on the program's call worker, one after the other in
// the order asked (as the library serves them), and its answer comes back to
// the GUI thread through this one process-wide object, which hands it on only
// to a receiver that still exists. Downloads run on workers of their own.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class OnlineCalls : public QObject {
    Q_OBJECT

public:
    // The process's forwarder, made on the GUI thread at first use and owned by
    // the application object; the worker is joined when the program leaves its
    // event loop, or at the latest when the application object goes.
    static OnlineCalls* process();

    ~OnlineCalls() override;
    OnlineCalls(const OnlineCalls&) = delete;
    OnlineCalls& operator=(const OnlineCalls&) = delete;

    // The flag each call hands to the library: it turns true when the program
    // closes, and the running call is given up.
    using Call = std::function<void(const std::atomic<bool>& cancel)>;

    // Queues `call` for the worker; afterwards `answer` runs on the GUI thread,
    // unless `receiver` has gone by then.
    void run(QObject* receiver, Call call, std::function<void()> answer);

    // Calls queued or running whose answer has not been handed on yet.
    int pending() const { return m_pending; }

    // Drops the calls not started yet, cancels the running one and waits for it
    // (about a second, also when it waits behind an account operation's call).
    // Answers still on their way are dropped.
    void finish();

private:
    explicit OnlineCalls(QObject* parent);
    void work();

    // A plain thread, not a QThread: joining it waits until the thread has
    // really ended, its thread-local clean-up included, so a program may exit
    // right after finish().
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_closing = false;
    std::atomic<bool> m_cancel{false};
    int m_pending = 0;  // GUI thread only
};
