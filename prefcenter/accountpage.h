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

signals:
    // The login button's action; the login dialog is not part of this build yet.
    void loginRequested();

public slots:
    void on_pushButton_11_clicked();

private:
    QCheckBox* m_boxes[6];
};
