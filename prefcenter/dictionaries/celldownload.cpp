#include "celldownload.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <string>

#include "cellrules.h"
#include "nimbo_api.h"
#include "sp_atomic_file.h"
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
    if (!isSafeDictionaryId(m_dict->first)) {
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
    if (!QDir().mkpath(m_folder)) {
        qWarning().noquote() << "CellDownload::run | create cell file folder failed";
        return kStepInstallFailed;
    }
    std::string input = archive;
    std::string entry;
    // Refuses other than one entry, a damaged archive, a read error and an entry
    // over the cap: a cut dictionary is never installed.
    if (zipDecompress(input, entry) != 1) {
        qWarning().noquote() << "CellDownload::run | cell file gzip uncompress failed";
        return kStepInstallFailed;
    }
    // The entry's own name is never used: the file is named by the checked id.
    const QString path = m_folder + "/" + m_dict->first + ".bin";
    qDebug().noquote() << "create loal dict file = " << path;
    std::string error;
    if (sp::write_file_atomically(QFile::encodeName(path).toStdString(), entry, sp::AtomicWriteOptions(),
                                  &error) != sp::kAtomicWriteOk) {
        qWarning().noquote() << "CellDownload::run | not written:" << QString::fromStdString(error);
        return kStepInstallFailed;
    }
    return kStepInstalled;
}
