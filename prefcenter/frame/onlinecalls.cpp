#include "onlinecalls.h"

#include <QCoreApplication>
#include <QPointer>

OnlineCalls* OnlineCalls::process() {
    static QPointer<OnlineCalls> calls;
    if (!calls) {
        QCoreApplication* app = QCoreApplication::instance();
        calls = new OnlineCalls(app);
        // The worker is joined when the program leaves its event loop, while the
        // library it calls still stands (the offscreen tests, which never delete
        // their application object, send the same signal at their end).
        connect(app, &QCoreApplication::aboutToQuit, calls, &OnlineCalls::finish);
    }
    return calls;
}

OnlineCalls::OnlineCalls(QObject* parent) : QObject(parent) {
    m_thread = std::thread(&OnlineCalls::work, this);
}

OnlineCalls::~OnlineCalls() { finish(); }

void OnlineCalls::run(QObject* receiver, Call call, std::function<void()> answer) {
    QPointer<QObject> target(receiver);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closing) return;
        m_queue.push_back([this, target, call, answer] {
            call(m_cancel);
            // Posted to this object, which outlives the worker; the receiver is
            // looked at only on the GUI thread.
            QMetaObject::invokeMethod(
                this,
                [this, target, answer] {
                    --m_pending;
                    // After finish() the answer of a cancelled call means nothing.
                    if (target && !m_cancel) answer();
                },
                Qt::QueuedConnection);
        });
    }
    ++m_pending;
    m_wake.notify_one();
}

void OnlineCalls::work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_closing) return;
        std::function<void()> next = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        next();
        lock.lock();
    }
}

void OnlineCalls::finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_queue.clear();
    }
    m_cancel = true;
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}
