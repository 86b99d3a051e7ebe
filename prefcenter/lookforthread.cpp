/*
 * Runs one password change for the phone set by setValue, logs the result and emits its code
 * through invoke_register.
 */
#include "lookforthread.h"

#include <QDebug>
#include <string>

#include "nimbo_api.h"

void LookforThread::run() {
    std::string errMsg;
    const int rc = NimboApi::modifyPassword(m_phone.toStdString(), m_password.toStdString(), errMsg);
    qDebug().noquote().nospace() << "LookforThread::run | user look for password, rc=" << rc
                                 << ", errormsg=" << QString::fromStdString(errMsg);
    emit invoke_register(rc);
}
