/*
 * Runs one verification-code request on the worker thread with the stored flow, phone and cancel
 * flag, logs the code and message, and emits the code.
 */
#include "verifycodethread.h"

#include <QDebug>
#include <string>

#include "nimbo_api.h"

void verifyCodeThread::run() {
    std::string errMsg;
    const int rc = NimboApi::sendVerify(static_cast<ZqAccountFlowNotype>(m_flow), m_phone.toStdString(),
                                        errMsg, m_cancel);
    qDebug().noquote().nospace() << "verifyCodeThread::run | user sendVerify, rc=" << rc
                                 << ", errormsg=" << QString::fromStdString(errMsg);
    emit on_verify_code_result(rc);
}
