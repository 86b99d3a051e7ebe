#include "celldownloads.h"

#include <QCoreApplication>
#include <QDebug>

#include "appconfiguration.h"
#include "celldictcommand.h"
#include "celldownload.h"
#include "cellinstall.h"
#include "cellrules.h"
#include "imeipccommands.h"
#include "thesaurusforwarder.h"
#include "userfileswap.h"

using namespace prefcenter;

namespace {

constexpr int kNoStepYet = -100;

bool isLastStep(int rc) {
    return rc == kStepInstalled || rc == kStepInstallFailed || rc == kStepDownloadFailed;
}

}  // namespace

CellDownloads* CellDownloads::process() {
    static QPointer<CellDownloads> downloads;
    if (!downloads) {
        QCoreApplication* app = QCoreApplication::instance();
        downloads = new CellDownloads(app);
        // Joined while the libraries the workers call still stand (the offscreen
        // tests send the same signal at their end).
        connect(app, &QCoreApplication::aboutToQuit, downloads, &CellDownloads::finish);
    }
    return downloads;
}

CellDownloads::CellDownloads(QObject* parent) : QObject(parent) {}

CellDownloads::~CellDownloads() { finish(); }

std::vector<CellDownloads::Download>::iterator CellDownloads::find(const UserDict* dict) {
    auto it = m_downloads.begin();
    while (it != m_downloads.end() && it->record.get() != dict) ++it;
    return it;
}

void CellDownloads::start(UserDict* dict, const QString& url, int index) {
    if (!dict) return;
    std::unique_ptr<UserDict> record(dict);
    if (m_closing) {
        qDebug().noquote() << "CellDownloads::start | the program is ending, not started:" << dict->first;
        return;
    }
    auto* worker = new CellDownload(nullptr);
    worker->setInfo(dict, url, index);
    // Queued: the reports come to the GUI thread, where this object lives.
    connect(worker, &CellDownload::download_finished, this, &CellDownloads::onStep);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Another program's start must not take the staged file for one a stopped
    // install left: held while any download of this program may stage one.
    if (m_installing.state() != SwapLock::Held)
        m_installing = SwapLock::wait(UserFileSwap::home(), SwapLock::Installs);
    m_downloads.push_back({std::move(record), kNoStepYet});
    m_workers.removeAll(QPointer<CellDownload>());
    m_workers.append(worker);
    worker->start();
}

QString CellDownloads::runningText(const QString& id) const {
    for (const Download& d : m_downloads) {
        if (d.record->first != id) continue;
        return d.step == kNoStepYet ? QString::fromUtf8(kDownloadingText) : stepText(d.step);
    }
    return QString();
}

int CellDownloads::running() const {
    int count = 0;
    for (const QPointer<CellDownload>& worker : m_workers) {
        if (worker && !worker->isFinished()) ++count;
    }
    return count;
}

void CellDownloads::onStep(UserDict* dict, int rc, int index) {
    auto it = find(dict);
    if (it == m_downloads.end()) return;
    if (rc == kStepInstalled && !announce(*dict)) rc = kStepInstallFailed;
    it->step = rc;
    emit stepReached(dict, rc, index);
    if (!isLastStep(rc)) return;
    // Looked up again: a receiver may have started another download meanwhile.
    it = find(dict);
    if (it != m_downloads.end()) m_downloads.erase(it);
    if (m_downloads.empty()) m_installing.release();
}

bool CellDownloads::announce(const UserDict& dict) {
    if (!m_config) m_config = std::make_unique<AppConfiguration>();
    m_config->readFileAgain();
    const bool recordedBefore = m_config->m_settings->contains("celldict_set/" + dict.first);
    const auto record = [this, &dict] {
        QMap<QString, QVariant> entry;
        entry.insert(dict.first, cellGroupValue(dict));
        return m_config->setCellDicts(entry, false) == 0;
    };
    // A file the record named already stays the recorded one.
    const auto unrecord = [this, &dict, recordedBefore] {
        if (!recordedBefore) m_config->removeCellDict(dict.first);
    };
    if (!CellInstall::install(cellFolderPath(), dict.first, record, unrecord)) {
        qWarning().noquote() << "CellDownloads::announce | dictionary" << dict.first << "not installed";
        return false;
    }
    ThesaurusForwarder* forwarder = ThesaurusForwarder::process();
    forwarder->start();
    appcommon::sendCellDictCommand(forwarder->ipc(), cellFolderPath() + "/", dict.first, imeipc::kCmdAddRes,
                                   false);
    return true;
}

void CellDownloads::finish() {
    m_closing = true;
    for (const QPointer<CellDownload>& worker : m_workers) {
        if (worker) worker->cancel();
    }
    for (const QPointer<CellDownload>& worker : m_workers) {
        if (worker) worker->wait();
    }
    // The reports the workers sent before they ended; a cancelled worker sends none.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // What is left never reached its last step: nothing of it was installed.
    for (const Download& d : m_downloads) {
        qDebug().noquote() << "CellDownloads::finish | cancelled with the program:" << d.record->first;
    }
    m_downloads.clear();
    for (const QPointer<CellDownload>& worker : m_workers) delete worker.data();
    m_workers.clear();
    m_installing.release();
}
