/*
 * Runs one account login or logout on its own thread, chosen by the mode that setValue stores
 * before start. A successful login moves the local user files aside and then downloads the
 * account's dictionary, custom and configuration data. A logout restores the files that were moved
 * aside. Each path ends with a signal that carries a result code.
 */
#include "loginthread.h"

#include <QDateTime>
#include <QDebug>
#include <string>
#include <vector>

#include "nimbo_api.h"
#include "userfileswap.h"

void LoginThread::setValue(const QString& userName, const QString& password, int mode) {
    m_userName = userName;
    m_password = password;
    m_mode = mode;
}

void LoginThread::run() {
    // Any mode other than Logout logs in.
    if (m_mode == Logout) {
        logout();
    } else {
        login();
    }
}

void LoginThread::login() {
    m_stored = false;
    std::string message;
    std::string password = m_password.toStdString();
    // The member's characters are overwritten before clearing, so after this line the password
    // lives only in the local string handed to the library.
    m_password.fill(QChar(' '));
    m_password.clear();
    // The library wipes the copy it is handed.
    int rc = NimboApi::accountLogin(m_userName.toStdString(), std::move(password), message);
    qDebug().noquote()
        << QString("user login, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    if (rc == 0) {
        // This flag reflects only the login: it stays true even if the download below fails.
        m_stored = true;
        // The current local files are moved aside before the download, so the account's data does
        // not land on top of them; logout puts them back.
        UserFileSwap::moveAside(UserFileSwap::home(), QDateTime::currentDateTime());
        qDebug().noquote() << "user common data backup success";
        std::vector<ZqAccountResourceType> types{RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
        message.clear();
        rc = NimboApi::downloadUserdata(types, message);
        qDebug().noquote() << QString("login success, download user data, rc=%1, errormsg=%2")
                                  .arg(rc)
                                  .arg(QString::fromStdString(message));
    }
    // On success rc and message are replaced by the download's result, so a good login followed by
    // a failed download reports the download's error.
    emit invoke_login(rc, QString::fromStdString(message));
}

void LoginThread::logout() {
    std::string message;
    const int rc = NimboApi::accountLogout(message);
    qDebug().noquote()
        << QString("user logout, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    UserFileSwap::restore(UserFileSwap::home());
    qDebug().noquote() << "user data delete success";
    qDebug().noquote() << "user common data resume success";
    // Logout always reports 0; the code from accountLogout is only logged.
    emit invoke_logout(0);
}
