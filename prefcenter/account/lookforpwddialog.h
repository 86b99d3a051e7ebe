// The password-recovery dialog: a new password for the account of a mobile
// number, after the SMS code. The login dialog creates one for each run of
// exec(); it ends accepted only from its success page.
#pragma once

#include "accountformdialog.h"
#include "lookforthread.h"

class LookforPwdDialog : public AccountFormDialog {
    Q_OBJECT

public:
    explicit LookforPwdDialog(QWidget* parent = nullptr);
    ~LookforPwdDialog() override;

protected:
    QThread& operationWorker() override { return m_worker; }
    void setOperationValue(const QString& phone, const QString& password) override {
        m_worker.setValue(phone, password);
    }

private:
    LookforThread m_worker;
};
