/*
 * Sends one dictionary command to the module through the IPC client. The id is checked first, then
 * the path "<folder><id>.bin" is built. A command other than add removes that local file unless it
 * is kept. The body is then queued without waiting for a reply.
 */
#include "celldictcommand.h"

#include <QDebug>
#include <QFile>

#include "celllisting.h"
#include "imeipccommands.h"

namespace appcommon {

bool sendCellDictCommand(GrpcClient::ImeGrpcClientMgrI* ipc, const QString& folder, const QString& id,
                         const QString& cmd, bool withId, bool keepFile) {
    // The check comes before the path is built, so a refused id deletes and sends nothing.
    if (!userfiles::isSafeDictionaryId(id)) {
        qWarning().noquote() << "sendCellDictCommand | dictionary id refused:" << id.left(80);
        return false;
    }
    const QString path = folder + id + ".bin";
    ImeGrpcParam params;
    if (cmd == imeipc::kCmdAddRes) {
        // Add never touches the file; the id goes into the params only when withId is set.
        if (withId) params[imeipc::kParamId] = id.toStdString();
    } else if (keepFile) {
        qDebug().noquote() << "local file dict kept = " << path;
    } else {
        QFile::remove(path);
        qDebug().noquote() << "delete local file dict = " << path;
    }
    ImeParamsBody body(imeipc::kClientThesaurus, cmd.toStdString(), params, path.toUtf8().toStdString(),
                       false, 0, "", false);
    // A nonzero return is only logged, so true means the id passed the check, not that the command
    // was queued.
    if (ipc->AsyncSendData(body) != 0) {
        qWarning().noquote() << "sendCellDictCommand | not queued:" << cmd << id;
    }
    // Whether the module loads the file or fetches the dictionary by its id.
    const char* how = cmd != imeipc::kCmdAddRes ? "" : withId ? "by its id" : "from its file";
    qDebug().noquote() << "notify server celldicts changed, " << cmd << id << how;
    return true;
}

}  // namespace appcommon
