/*
 * Builds one thesaurus command for a cell dictionary file named by its id and queues it on the
 * given client; for any command other than addRes, the file is deleted first.
 */
#include "celldictcommand.h"

#include <QDebug>
#include <QFile>

#include "cellrules.h"
#include "imeipccommands.h"

namespace prefcenter {

bool sendCellDictCommand(GrpcClient::ImeGrpcClientMgrI* ipc, const QString& folder, const QString& id,
                         const QString& cmd, bool withId) {
    // The id becomes part of the file path, so a refused id sends nothing and returns false.
    if (!isSafeDictionaryId(id)) {
        qWarning().noquote() << "sendCellDictCommand | dictionary id refused:" << id.left(80);
        return false;
    }
    const QString path = folder + id + ".bin";
    ImeGrpcParam params;
    if (cmd == imeipc::kCmdAddRes) {
        if (withId) params[imeipc::kParamId] = id.toStdString();
    } else {
        QFile::remove(path);
        qDebug().noquote() << "delete local file dict = " << path;
    }
    ImeParamsBody body(imeipc::kClientThesaurus, cmd.toStdString(), params, path.toUtf8().toStdString(),
                       false, 0, "", false);
    // A queueing failure is only logged: the function still returns true.
    if (ipc->AsyncSendData(body) != 0) {
        qWarning().noquote() << "sendCellDictCommand | not queued:" << cmd << id;
    }
    qDebug().noquote() << "notify server celldicts changed, " << cmd << id;
    return true;
}

}  // namespace prefcenter
