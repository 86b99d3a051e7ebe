// One download of a cloud dictionary on a thread of its own: the archive from
// the catalogue's link, its one entry staged as "<id>.bin" for the install
// (CellInstall), which the settings record before it goes into the dictionary
// folder. Each step is reported by download_finished.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>

#include "userdict.h"

class CellDownload : public QThread {
    Q_OBJECT

public:
    explicit CellDownload(QThread* parent = nullptr);

    // The record stays the caller's and must outlive the last report.
    void setInfo(UserDict* dict, const QString& url, const int& index);
    // Ends the download soon, from any thread: the transfer is aborted, nothing
    // is installed and no further step is reported.
    void cancel() {
        m_cancel = true;
        requestInterruption();
    }

signals:
    // rc: one of prefcenter::CellStep.
    void download_finished(UserDict* dict, int rc, int index);

protected:
    void run() override;

private:
    // False when an interruption was requested meanwhile.
    bool pause();
    int install(const std::string& archive);

    UserDict* m_dict = nullptr;
    QString m_url;
    int m_index = 0;
    QString m_folder;
    std::atomic<bool> m_cancel{false};
};
