// Asks the service to send an SMS verification code: one call per start. The
// registration flow is 0, password recovery 1.
#pragma once

#include <QString>
#include <QThread>

class verifyCodeThread : public QThread {
    Q_OBJECT

public:
    explicit verifyCodeThread(QObject* parent = nullptr) : QThread(parent) {}
    ~verifyCodeThread() override { wait(); }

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
};
