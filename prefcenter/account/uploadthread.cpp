/*
 * Runs one backup or restore on its own thread and reports the mode and the code through
 * invoke_upload. setType resets the cancel flag before each start. A backup uploads the kinds one
 * call at a time, and a cancel seen before the next kind ends the loop with -1, even after an
 * earlier failure. A restore passes a copy of the kinds to one download call, which receives the
 * cancel flag.
 */
#include "uploadthread.h"

#include <QDebug>
#include <string>

#include "nimbo_api.h"

UploadThread::UploadThread(QObject* parent) : QThread(parent) {}

// A running transfer is waited for, so destroying the object blocks until run() returns.
UploadThread::~UploadThread() { wait(); }

void UploadThread::setType(int mode, const std::vector<ZqAccountResourceType>& types) {
    m_mode = mode;
    m_types = types;
    m_cancel = false;
}

void UploadThread::run() {
    qDebug().noquote() << "UploadThread::run | upload user data thread start...";
    int result = 0;
    if (m_mode == Backup) {
        for (ZqAccountResourceType type : m_types) {
            if (m_cancel) {
                result = -1;
                break;
            }
            std::vector<ZqAccountResourceType> one{type};
            std::string message;
            // One kind per call; the cancel flag goes along, so a call under way can also give up.
            const int rc = NimboApi::uploadUserdata(one, message, m_cancel);
            qDebug().noquote() << "UploadThread::run | upload user data, type=" << int(type) << ", rc=" << rc
                               << ", errormsg=" << QString::fromStdString(message);
            // Every kind is tried; the first failure is what the backup reports.
            if (rc != 0 && result == 0) result = rc;
        }
    } else if (m_mode == Restore) {
        // A copy goes to the call, so m_types stays as setType left it.
        std::vector<ZqAccountResourceType> types = m_types;
        std::string message;
        result = NimboApi::downloadUserdata(types, message, m_cancel);
        qDebug().noquote() << "UploadThread::run | download user data, rc=" << result
                           << ", errormsg=" << QString::fromStdString(message);
    }
    emit invoke_upload(m_mode, result);
}
