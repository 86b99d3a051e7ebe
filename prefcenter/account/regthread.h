// Creates the account: one call per start, reported by invoke_register.
#pragma once

#include "accountcallthread.h"

class RegThread : public AccountCallThread {
    Q_OBJECT

public:
    explicit RegThread(QObject* parent = nullptr) : AccountCallThread(parent) {}
    ~RegThread() override { cancelAndWait(); }

protected:
    int call(const std::string& phone, const std::string& password, std::string& errMsg,
             const std::atomic<bool>& cancel) override;
    const char* logPrefix() const override { return "RegThread::run | user register"; }
};
