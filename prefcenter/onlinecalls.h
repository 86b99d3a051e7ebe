// The settings program's one way to the online-service library from the GUI
// thread: each call runs on the program's call worker, one after the other in
// the order asked (as the library serves them), and its answer comes back to
// the GUI thread through this one process-wide object, which hands it on only
// to a receiver that still exists. Downloads run on workers of their own.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

class QThread;

class OnlineCalls : public QObject {
    Q_OBJECT

public:
    // The process's forwarder, made on the GUI thread at first use and owned by
    // the application object, whose end joins the worker.
    static OnlineCalls* process();

    ~OnlineCalls() override;
    OnlineCalls(const OnlineCalls&) = delete;
    OnlineCalls& operator=(const OnlineCalls&) = delete;

    // Queues `call` for the worker; afterwards `answer` runs on the GUI thread,
    // unless `receiver` has gone by then.
    void run(QObject* receiver, std::function<void()> call, std::function<void()> answer);

    // Calls queued or running whose answer has not been handed on yet.
    int pending() const { return m_pending; }

    // Drops the calls not started yet and waits for the running one (bounded by
    // the library's call time-out).
    void finish();

private:
    explicit OnlineCalls(QObject* parent);

    QThread* m_thread = nullptr;
    QObject* m_runner = nullptr;  // lives on the worker
    std::atomic<bool> m_closing{false};
    int m_pending = 0;
};
