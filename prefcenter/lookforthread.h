// Sets a new password for the account of a phone number: one call per start,
// reported by invoke_register.
#pragma once

#include <QString>
#include <QThread>

class LookforThread : public QThread {
    Q_OBJECT

public:
    explicit LookforThread(QObject* parent = nullptr) : QThread(parent) {}
    ~LookforThread() override { wait(); }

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
