// The registration dialog: a new account for a mobile number, after the SMS
// code and the agreement. The login dialog creates one for each run of exec();
// it ends accepted only from its success page.
#pragma once

#include "accountformdialog.h"
#include "regthread.h"

class QCheckBox;

class UserRegDialog : public AccountFormDialog {
    Q_OBJECT

public:
    explicit UserRegDialog(QWidget* parent = nullptr);
    ~UserRegDialog() override;

protected:
    QThread& operationWorker() override { return m_worker; }
    void setOperationValue(const QString& phone, const QString& password) override {
        m_worker.setValue(phone, password);
    }
    bool agreed() const override;

private:
    RegThread m_worker;
    QCheckBox* m_agreement = nullptr;
};
