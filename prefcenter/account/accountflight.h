// Account operations of this process run one at a time: login, logout,
// backup, restore, registration and password recovery all swap or send the
// user's data through the one account of "nimbo.ini". An operation begins
// only while none runs, and ends when its worker has returned; a start asked
// for meanwhile is refused, never queued. The account page shows the running
// operation and keeps the controls that would start another one disabled.
#pragma once

#include <QObject>
#include <QString>

class AccountFlight : public QObject {
    Q_OBJECT

public:
    enum Operation { None, Login, Logout, Backup, Restore, Register, Recover };

    // The process's one instance (GUI thread only).
    static AccountFlight& instance();

    // False (and logged) while another operation runs.
    bool begin(Operation op);
    // Ends `op` if it is the running one.
    void end(Operation op);
    bool busy() const { return m_current != None; }
    Operation current() const { return m_current; }

    // What the account page shows while `op` runs; empty for None.
    static QString busyText(Operation op);

signals:
    // The running operation changed (None: idle again).
    void changed(int op);

private:
    AccountFlight() = default;

    Operation m_current = None;
};
