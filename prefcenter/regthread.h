// Creates the account: one call per start, reported by invoke_register.
#pragma once

#include <QString>
#include <QThread>

class RegThread : public QThread {
    Q_OBJECT

public:
    explicit RegThread(QObject* parent = nullptr) : QThread(parent) {}
    ~RegThread() override { wait(); }

    void setValue(const QString& phone, const QString& password) {
        m_phone = phone;
        m_password = password;
    }

signals:
    void invoke_register(int val);

protected:
    void run() override;

private:
    QString m_phone;
    QString m_password;
};
