// Sets a new password for the account of a phone number: one call per start,
// reported by invoke_register.
#pragma once

#include "accountcallthread.h"

class LookforThread : public AccountCallThread {
    Q_OBJECT

public:
    explicit LookforThread(QObject* parent = nullptr) : AccountCallThread(parent) {}
    ~LookforThread() override { cancelAndWait(); }

protected:
    int call(const std::string& phone, const std::string& password, std::string& errMsg,
             const std::atomic<bool>& cancel) override;
    const char* logPrefix() const override { return "LookforThread::run | user look for password"; }
};
