/*
 * Implements the forwarder as one worker thread with a runner object moved onto it. Each call is
 * queued to the runner. Its answer is queued back to this object on the GUI thread, where
 * m_pending is counted down.
 */
#include "onlinecalls.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

OnlineCalls* OnlineCalls::process() {
    static QPointer<OnlineCalls> calls;
    // When the earlier forwarder has been deleted, the QPointer reads null, so the next use makes
    // a new forwarder parented to the current application.
    if (!calls) calls = new OnlineCalls(QCoreApplication::instance());
    return calls;
}

OnlineCalls::OnlineCalls(QObject* parent) : QObject(parent), m_thread(new QThread), m_runner(new QObject) {
    m_thread->setObjectName("onlinecalls");
    // The runner is moved before the thread starts, so every lambda queued to it runs on the
    // worker.
    m_runner->moveToThread(m_thread);
    m_thread->start();
}

OnlineCalls::~OnlineCalls() { finish(); }

void OnlineCalls::run(QObject* receiver, std::function<void()> call, std::function<void()> answer) {
    if (m_closing) return;
    // Counted up here and down in the answer, both on the GUI thread.
    ++m_pending;
    QPointer<QObject> target(receiver);
    QMetaObject::invokeMethod(
        m_runner,
        [this, target, call, answer] {
            // Calls still queued when finish sets m_closing are dropped here without running.
            if (m_closing) return;
            call();
            // Posted to this object, which outlives the worker; the receiver is
            // looked at only on the GUI thread.
            QMetaObject::invokeMethod(
                this,
                [this, target, answer] {
                    --m_pending;
                    // The receiver is checked only on the GUI thread, just before the answer runs.
                    if (target) answer();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void OnlineCalls::finish() {
    // A second call, such as the destructor's after an explicit finish, returns here.
    if (!m_thread) return;
    m_closing = true;
    m_thread->quit();
    // This blocks until the call now running returns; queued calls after it see m_closing and
    // return.
    m_thread->wait();
    delete m_runner;
    delete m_thread;
    m_runner = nullptr;
    m_thread = nullptr;
}
