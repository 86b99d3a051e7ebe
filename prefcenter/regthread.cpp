/*
 * Runs one account registration for the phone and password set by setValue, logs the result and
 * emits its code through invoke_register.
 */
#include "regthread.h"

#include <QDebug>
#include <string>

#include "nimbo_api.h"

void RegThread::run() {
    std::string errMsg;
    const int rc = NimboApi::accountRegister(m_phone.toStdString(), m_password.toStdString(), errMsg);
    qDebug().noquote().nospace() << "RegThread::run | user register, rc=" << rc
                                 << ", errormsg=" << QString::fromStdString(errMsg);
    emit invoke_register(rc);
}
