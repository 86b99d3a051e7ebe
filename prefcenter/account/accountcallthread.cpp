/*
 * Runs the derived class's service call on the worker thread, logs its code and text, and emits
 * invoke_register with that code.
 */
#include "accountcallthread.h"

#include <QDebug>

void AccountCallThread::run() {
    std::string errMsg;
    const int rc = call(m_phone.toStdString(), m_password.toStdString(), errMsg, m_cancel);
    qDebug().noquote().nospace() << logPrefix() << ", rc=" << rc
                                 << ", errormsg=" << QString::fromStdString(errMsg);
    emit invoke_register(rc);
}
