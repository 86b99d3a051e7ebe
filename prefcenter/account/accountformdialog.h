// What the registration and password-recovery dialogs share: the form of
// phone, code and two passwords, the code request with its countdown, the
// code check, the waiting overlay over the running operation with its time
// limit, and the success and failure pages. Each dialog adds its own worker
// and texts.
//
// A worker is never stopped by force: after the time limit its result is
// dropped, and the dialog waits for its workers before it goes away. The
// operation is an account operation (AccountFlight): while one runs, also one
// past its time limit, the dialog's button starts nothing.
#pragma once

#include <DDialog>
#include <QString>
#include <QTimer>

#include "verifycodethread.h"

class AccountWaitOverlay;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class QWidget;

class AccountFormDialog : public Dtk::Widget::DDialog {
    Q_OBJECT

public:
    // What tells the two dialogs apart.
    struct Texts {
        const char* objectName;
        const char* title;
        const char* passwordCaption;
        const char* button;
        const char* busyButton;  // nullptr: the button keeps its text while waiting
        const char* succeeded;
        const char* successFont;
        const char* successButtonFont;
        const char* failed;
        const char* retry;
        const char* timedOut;
        int flow;
        bool agreement;
    };

    ~AccountFormDialog() override;
    AccountFormDialog(const AccountFormDialog&) = delete;
    AccountFormDialog& operator=(const AccountFormDialog&) = delete;

    // The failure page's way back: the empty form again. The agreement box and
    // the number the last code went to keep their state.
    void clear();

    // A code request, a code check or an operation (also one past its time
    // limit) still runs.
    bool workersRunning();
    bool checkingCode() const { return m_check != CodeCheck::None; }

    // The operation's time limit and the countdown's step (60000 and 1000 ms).
    void setTimings(int operationMs, int countdownMs);

    // The workers' results, connected explicitly (queued); not slots, so the
    // connection by name does not look for objects they do not name.
    void on_register(int val);
    void on_verify_code(int rc);

public slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void register_timeout();
    void verify_display();
    void on_pushButton_succ_clicked();
    void on_pushButton_fail_clicked();

protected:
    AccountFormDialog(const Texts& texts, QWidget* parent);

    // The dialog's operation worker, and how it takes the phone and password.
    virtual QThread& operationWorker() = 0;
    virtual void setOperationValue(const QString& phone, const QString& password) = 0;
    // Connects the worker's end; the dialog's constructor calls it and connects
    // the worker's invoke_register to on_register itself (queued).
    void attachOperationWorker();
    virtual bool agreed() const { return true; }

    QWidget* mainPage() const { return m_main; }
    QLabel* agreementError() const { return m_agreementError; }

private slots:
    void operationFinished();
    // A code check asked for while the code request ran goes now.
    void codeRequestEnded();

private:
    void buildForm();
    void buildResultPage(QWidget* page, bool success);
    void showMessage(QLabel* label, const QString& text);
    // The code check runs off the GUI thread; its answer starts the operation.
    void checkCode();
    void onCodeChecked(int rc, const QString& errMsg);
    void startOperation(const QString& phone, const QString& password);
    void endWaiting();
    // "获取验证码", usable unless a code request is out; the countdown stopped.
    void resetCodeButton();
    int flightOperation() const;

    Texts m_texts;
    QWidget* m_main = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirmation = nullptr;
    QLabel* m_phoneError = nullptr;
    QLabel* m_codeError = nullptr;
    QLabel* m_passwordError = nullptr;
    QLabel* m_agreementError = nullptr;
    QLabel* m_confirmationCaption = nullptr;
    QPushButton* m_button = nullptr;
    QPushButton* m_codeButton = nullptr;
    AccountWaitOverlay* m_wait = nullptr;
    QWidget* m_success = nullptr;
    QWidget* m_failure = nullptr;

    QTimer m_timer;
    bool m_timedOut = false;
    QTimer m_countdownTimer;
    int m_countdown = 60;
    verifyCodeThread m_codeWorker;
    QString m_sentPhone;
    // The operation holds the account's single flight.
    bool m_inFlight = false;
    // The code check of the form as it was when the button was pressed: it
    // waits for the code request to end, or is on its way.
    enum class CodeCheck { None, AfterRequest, Asked } m_check = CodeCheck::None;
    struct CheckedForm {
        QString code;
        QString phone;
        QString password;
    } m_checkedForm;
};
