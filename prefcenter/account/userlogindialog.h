// The modal login dialog: phone number and password, a busy overlay while the
// worker logs in, a 60 s limit, and the outcome under the fields. The account
// page keeps one for the window's life and also logs out through it.
#pragma once

#include <DDialog>
#include <QTimer>
#include <functional>

#include "loginthread.h"

class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class QWidget;

class UserLoginDialog : public Dtk::Widget::DDialog {
    Q_OBJECT

public:
    // A dialog run modally from the login dialog; its result: 1 done, -1 closed.
    using DialogHook = std::function<int()>;

    explicit UserLoginDialog(QWidget* parent = nullptr);
    ~UserLoginDialog() override;

    UserLoginDialog(const UserLoginDialog&) = delete;
    UserLoginDialog& operator=(const UserLoginDialog&) = delete;

    // Empties the fields and messages; called before each exec().
    void clear();
    // Logs out on the worker; logoutNotify follows. Refused (false) while an
    // account operation runs.
    bool logout();

    // The registration and password-recovery dialogs, supplied by their owner.
    void setRegisterDialog(DialogHook hook) { m_register = std::move(hook); }
    void setLookforDialog(DialogHook hook) { m_lookfor = std::move(hook); }

    LoginThread& worker() { return m_worker; }
    QTimer& timer() { return m_timer; }
    bool timedOut() const { return m_timedOut; }

signals:
    void loginSuccess(QString nickname);
    void logoutNotify(int rc);

public slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void login_timeout();
    void on_login(int rc, QString message);

private slots:
    void workerLoggedOut(int rc);
    void workerFinished();

private:
    void buildForm();
    void endBusy();
    void startWorker(const QString& phone, const QString& password, int mode);
    bool beginFlight(int op);
    void endFlight();
    void followHook(const DialogHook& hook, const char* done, const char* closed);

    LoginThread m_worker;
    QTimer m_timer;
    QMovie* m_movie = nullptr;
    bool m_timedOut = false;
    // A login that ended after the time-out and stored the account is undone.
    bool m_undoPending = false;
    bool m_undoing = false;
    // What this dialog's worker runs for the account's single flight.
    int m_flightOp = 0;
    DialogHook m_register;
    DialogHook m_lookfor;

    QLineEdit* m_phone = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_phoneMessage = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_login = nullptr;
    QWidget* m_overlay = nullptr;
    QLabel* m_busy = nullptr;
};
