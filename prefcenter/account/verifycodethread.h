// Asks the service to send an SMS verification code: one call per start. The
// registration flow is 0, password recovery 1.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>

class verifyCodeThread : public QThread {
    Q_OBJECT

public:
    explicit verifyCodeThread(QObject* parent = nullptr) : QThread(parent) {}
    ~verifyCodeThread() override { cancelAndWait(); }

    // Gives up a request still out or waiting behind another call (its result
    // is -1 then) and waits for the thread, about a second at most; no later
    // start asks the service.
    void cancelAndWait() {
        m_cancel = true;
        wait();
    }

    void setValue(int flow, const QString& phone) {
        m_flow = flow;
        m_phone = phone;
    }

signals:
    void on_verify_code_result(int val);

protected:
    void run() override;

private:
    int m_flow = 0;
    QString m_phone;
    std::atomic<bool> m_cancel{false};
};
