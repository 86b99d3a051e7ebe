// Page 6, "用户账号": login state, and which user data backup and restore
// take. Login, backup and restore come with the account functions; this page
// holds their controls and the six synchronisation choices.
#pragma once

#include "settingspage.h"

class QCheckBox;

class AccountPage : public SettingsPage {
    Q_OBJECT

public:
    AccountPage(AppConfiguration* config, QWidget* parent);

    void readSettings() override;
    void restoreDefaults() override;

    // The page's looks. Logged in: the nickname, the last backup and restore
    // times, every control enabled; logged out: the form's texts, disabled.
    void showLoggedIn(const QString& nickname);
    void showLoggedOut();

signals:
    // The login button: the login dialog while nobody is logged in, otherwise
    // the logout confirmation.
    void loginRequested();
    void logoutRequested();
    // The backup and restore buttons.
    void backupRequested();
    void restoreRequested();

public slots:
    void on_pushButton_11_clicked();
    void on_pushButton_12_clicked();
    void on_pushButton_13_clicked();

private:
    // The account part of a read: "nimbo.ini" is loaded again for the nickname.
    void readAccount();
    void enableSync(bool enabled);
    void showTimes();
    // While an account operation runs its name shows under the login button,
    // and the login, backup and restore buttons are disabled.
    void showFlight(int op);
    void applyEnabled();

    QCheckBox* m_boxes[6];
    // The form's controls start enabled; a read without an account disables them.
    bool m_syncAllowed = true;
    bool m_busy = false;
};
