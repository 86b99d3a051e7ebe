#include "user_files_repair.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "dongle_log.h"
#include "startrepair.h"
#include "userfileswap.h"

namespace {

// The swap logs as the settings program does, through Qt; here that is the
// module's log. fcitx runs no other Qt code, so the handler is the process's
// only while the repair runs.
void toModuleLog(QtMsgType type, const QMessageLogContext&, const QString& text) {
    const QByteArray line = text.toUtf8();
    switch (type) {
        case QtDebugMsg:
        case QtInfoMsg:
            DONGLELOG_INFO("%s", line.constData());
            break;
        case QtWarningMsg:
            DONGLELOG_WARN("%s", line.constData());
            break;
        default:
            DONGLELOG_ERROR("%s", line.constData());
            break;
    }
}

}  // namespace

void finishUserFilesWorkAtStart() {
    const QString home = UserFileSwap::home();
    if (home.isEmpty()) return;
    const QtMessageHandler before = qInstallMessageHandler(toModuleLog);
    if (userfiles::finishAtStart(home).outcome == userfiles::StartRepair::Finished) {
        DONGLELOG_WARN("finishUserFilesWorkAtStart | a login or logout stopped half-way was finished");
    }
    qInstallMessageHandler(before);
}
