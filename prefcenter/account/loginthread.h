// The worker of the login dialog: logs in and swaps the user files for the
// account's copies (mode 0), logs out and swaps them back (mode 1), or undoes
// a login the user was told had failed (mode 2), through AccountSwitch.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>

class LoginThread : public QThread {
    Q_OBJECT

public:
    enum Mode { Login = 0, Logout = 1, UndoLogin = 2 };

    explicit LoginThread(QObject* parent = nullptr) : QThread(parent) {}

    // Set before each start; the password is forgotten once it was used.
    void setValue(const QString& userName, const QString& password, int mode);
    // Whether the last login stored the account (and moved the user files
    // aside): one that stood, or one that failed and could not be undone.
    bool accountStored() const { return m_stored; }
    // Gives up the online calls of the running operation (from any thread);
    // the files are swapped back at once all the same. The next setValue
    // clears it.
    void cancel() { m_cancel = true; }
    // The file the last logout could not write or finish, once it reported
    // failure; empty after one that finished.
    QString logoutFailure() const { return m_failedFile; }

signals:
    // The result code (after a login that stood: the download's) and the
    // service's message text.
    void invoke_login(int rc, QString message);
    // 0 once the user's files are back: the service's answer, which only
    // the log keeps, changes nothing here. NimboApi::kNotStored when the
    // logout could not be finished on disk (logoutFailure names the file).
    void invoke_logout(int rc);

protected:
    void run() override;

private:
    QString m_userName;
    QString m_password;
    int m_mode = Login;
    std::atomic<bool> m_stored{false};
    std::atomic<bool> m_cancel{false};
    QString m_failedFile;
};
