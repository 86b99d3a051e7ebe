#include "loginthread.h"

#include <QDateTime>
#include <QDebug>
#include <string>
#include <vector>

#include "accountstate.h"
#include "nimbo_api.h"
#include "userfileswap.h"

void LoginThread::setValue(const QString& userName, const QString& password, int mode) {
    m_userName = userName;
    m_password = password;
    m_mode = mode;
    m_cancel = false;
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
    int rc = NimboApi::accountLogin(m_userName.toStdString(), std::move(password), message, m_cancel);
    qDebug().noquote()
        << QString("user login, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    if (rc == 0) {
        m_stored = true;
        rc = takeAccountCopies(message);
        if (rc != 0) {
            // The user is told the login failed, so nothing of it may stay: the
            // user's files come back and the account is forgotten.
            qWarning().noquote() << "LoginThread::login | the account's copies are not all in place, rc="
                                 << rc << ", login undone";
            endSession();
            m_stored = false;
        }
    }
    emit invoke_login(rc, QString::fromStdString(message));
}

int LoginThread::takeAccountCopies(std::string& message) {
    if (!UserFileSwap::moveAside(UserFileSwap::home(), QDateTime::currentDateTime())) {
        // The account's copies would overwrite a file that has no copy elsewhere.
        qWarning().noquote() << "LoginThread::login | user files not all set aside, nothing downloaded";
        message.clear();
        return NimboApi::kNotStored;
    }
    qDebug().noquote() << "user common data backup success";
    std::vector<ZqAccountResourceType> types{RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
    message.clear();
    const int rc = NimboApi::downloadUserdata(types, message, m_cancel);
    qDebug().noquote() << QString("login success, download user data, rc=%1, errormsg=%2")
                              .arg(rc)
                              .arg(QString::fromStdString(message));
    return rc;
}

void LoginThread::endSession() {
    // The library forgets the account whatever the service answers, so the
    // user's own files come back whatever it answered too: left aside, they
    // would stay out of reach once the page shows nobody logged in. A program
    // stopped between the two finds the files set aside with nobody logged in
    // at its next start and finishes the swap then.
    if (prefcenter::accountStored()) {
        std::string message;
        const int rc = NimboApi::accountLogout(message, m_cancel);
        qDebug().noquote()
            << QString("user logout, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    } else {
        qDebug().noquote() << "LoginThread::logout | no account session stored, none to end at the service";
    }
    UserFileSwap::restore(UserFileSwap::home());
    qDebug().noquote() << "user common data resume success";
}

void LoginThread::logout() {
    endSession();
    emit invoke_logout(0);
}
