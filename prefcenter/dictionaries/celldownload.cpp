#include "celldownload.h"

#include <QDebug>
#include <string>

#include "cellinstall.h"
#include "cellrules.h"
#include "nimbo_api.h"
#include "zip_unpack.h"

using namespace prefcenter;

CellDownload::CellDownload(QThread* parent) : QThread(parent), m_folder(cellFolderPath()) {}

void CellDownload::setInfo(UserDict* dict, const QString& url, const int& index) {
    m_dict = dict;
    m_url = url;
    m_index = index;
}

bool CellDownload::pause() {
    // A second between the steps, cut short when the program ends.
    for (int i = 0; i < 20; ++i) {
        if (isInterruptionRequested()) return false;
        QThread::msleep(50);
    }
    return !isInterruptionRequested();
}

void CellDownload::run() {
    if (!m_dict) return;
    // The id names the file and the message: one from the service that could
    // leave the folder is refused before anything is fetched.
    if (!userfiles::isSafeDictionaryId(m_dict->first)) {
        qWarning().noquote() << "CellDownload::run | dictionary id refused:" << m_dict->first.left(80);
        emit download_finished(m_dict, kStepInstallFailed, m_index);
        return;
    }
    std::string archive;
    const int rc = NimboApi::downloadResourceByUrl(m_url.toStdString(), archive, m_cancel);
    qDebug().noquote() << "downloadResourceByUrl rc = " << rc;
    if (isInterruptionRequested()) {
        qDebug().noquote() << "CellDownload::run | cancelled:" << m_dict->first;
        return;
    }
    if (rc != 0) {
        emit download_finished(m_dict, kStepDownloadFailed, m_index);
        return;
    }
    emit download_finished(m_dict, kStepDownloaded, m_index);
    if (!pause()) return;
    emit download_finished(m_dict, kStepInstalling, m_index);
    if (!pause()) return;
    emit download_finished(m_dict, install(archive), m_index);
}

int CellDownload::install(const std::string& archive) {
    std::string input = archive;
    std::string entry;
    // Refuses other than one entry, a damaged archive, a read error and an entry
    // over the cap: a cut dictionary is never installed.
    if (zipDecompress(input, entry) != 1) {
        qWarning().noquote() << "CellDownload::run | cell file gzip uncompress failed";
        return kStepInstallFailed;
    }
    // The entry's own name is never used: the file is named by the checked id.
    // Staged until the settings record it (CellDownloads).
    QString error;
    if (!CellInstall::stage(m_folder, m_dict->first, entry, &error)) {
        qWarning().noquote() << "CellDownload::run | not staged:" << error;
        return kStepInstallFailed;
    }
    qDebug().noquote() << "CellDownload::run | staged:" << m_dict->first;
    return kStepInstalled;
}
