#include "loginthread.h"

#include <QDateTime>
#include <QDebug>
#include <string>
#include <vector>

#include "nimbo_api.h"
#include "nimbo_config.h"
#include "userfileswap.h"

void LoginThread::setValue(const QString& userName, const QString& password, int mode) {
    m_userName = userName;
    m_password = password;
    m_mode = mode;
}

void LoginThread::run() {
    if (m_mode == Login) {
        login();
    } else {
        logout();
    }
}

void LoginThread::login() {
    m_stored = false;
    std::string message;
    std::string password = m_password.toStdString();
    m_password.fill(QChar(' '));
    m_password.clear();
    // The library wipes the copy it is handed.
    int rc = NimboApi::accountLogin(m_userName.toStdString(), std::move(password), message);
    qDebug().noquote()
        << QString("user login, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    if (rc == 0) {
        m_stored = true;
        if (!UserFileSwap::moveAside(UserFileSwap::home(), QDateTime::currentDateTime())) {
            // The account's copies would overwrite a file that has no copy
            // elsewhere; the login stands without them, as after a failed download.
            qWarning().noquote() << "LoginThread::login | user files not all set aside, nothing downloaded";
            emit invoke_login(-1, QString());
            return;
        }
        qDebug().noquote() << "user common data backup success";
        std::vector<ZqAccountResourceType> types{RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
        message.clear();
        rc = NimboApi::downloadUserdata(types, message);
        qDebug().noquote() << QString("login success, download user data, rc=%1, errormsg=%2")
                                  .arg(rc)
                                  .arg(QString::fromStdString(message));
    }
    emit invoke_login(rc, QString::fromStdString(message));
}

void LoginThread::logout() {
    // The library forgets the account whatever the service answers, so the
    // user's own files come back whatever it answered too: left aside, they
    // would stay out of reach once the page shows nobody logged in.
    if (!NimboConfig::getUserId().empty() || !NimboConfig::getNickname().empty()) {
        std::string message;
        const int rc = NimboApi::accountLogout(message);
        qDebug().noquote()
            << QString("user logout, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    } else {
        qDebug().noquote() << "LoginThread::logout | no account session stored, none to end at the service";
    }
    UserFileSwap::restore(UserFileSwap::home());
    qDebug().noquote() << "user common data resume success";
    emit invoke_logout(0);
}
