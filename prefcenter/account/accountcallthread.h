// One account call of the online service per start, with a phone number and a
// password, its result reported by invoke_register. Registration and password
// recovery differ only in the call.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <string>

class AccountCallThread : public QThread {
    Q_OBJECT

public:
    explicit AccountCallThread(QObject* parent = nullptr) : QThread(parent) {}
    // Derived destructors do the same: the call must not outlive the object
    // whose call() it runs.
    ~AccountCallThread() override { cancelAndWait(); }

    // Gives up a call still out or waiting behind another one (its result is
    // -1 then) and waits for the thread, about a second at most; no later
    // start asks the service.
    void cancelAndWait() {
        m_cancel = true;
        wait();
    }

    void setValue(const QString& phone, const QString& password) {
        m_phone = phone;
        m_password = password;
    }

signals:
    void invoke_register(int val);

protected:
    void run() override;
    // The service call, given up once `cancel` turns true; fills `errMsg`
    // with the service's text.
    virtual int call(const std::string& phone, const std::string& password, std::string& errMsg,
                     const std::atomic<bool>& cancel) = 0;
    // The debug line's leading words, e.g. "RegThread::run | user register".
    virtual const char* logPrefix() const = 0;

private:
    QString m_phone;
    QString m_password;
    std::atomic<bool> m_cancel{false};
};
