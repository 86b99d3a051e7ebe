// The program's cloud-dictionary downloads, kept apart from the browser
// window: a download goes on when the browser closes, and its last step still
// records the dictionary in "celldict_set" and tells the module ("addRes").
// Only the program's end stops them. Whoever shows a download listens to
// stepReached; no worker ever calls a window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

#include "swaplock.h"
#include "userdict.h"

class AppConfiguration;
class CellDownload;

class CellDownloads : public QObject {
    Q_OBJECT

public:
    // The process's downloads, made on the GUI thread at first use and owned by
    // the application object; the program's end (leaving its event loop) runs
    // finish().
    static CellDownloads* process();

    // A set of its own (tests); the program uses process().
    explicit CellDownloads(QObject* parent = nullptr);
    ~CellDownloads() override;
    CellDownloads(const CellDownloads&) = delete;
    CellDownloads& operator=(const CellDownloads&) = delete;

    // Takes the record (id, name, word count, the browser's row) and starts its
    // worker; `index` is the browser's category then. Refused after finish().
    void start(UserDict* dict, const QString& url, int index);
    // What the action cell of a download of this id still running shows;
    // empty when none runs.
    QString runningText(const QString& id) const;
    // Workers that have not ended yet.
    int running() const;

    // Cancels the running downloads and waits for their workers (about a
    // second): no file is written, recorded or announced for them any more. A
    // report already on its way is handled first, so a file that was written
    // whole is still recorded. Starts nothing afterwards.
    void finish();

signals:
    // A step of a download, once handled here (an install is recorded and the
    // module told before). `dict` stays valid while the receivers run.
    void stepReached(UserDict* dict, int rc, int index);

private:
    void onStep(UserDict* dict, int rc, int index);
    // Records the staged dictionary, puts it in place and tells the module;
    // false when the record could not be written or the file not put in place
    // (the install is undone then).
    bool announce(const UserDict& dict);

    // A download until its last report is handled.
    struct Download {
        std::unique_ptr<UserDict> record;
        int step;  // the last step reported, kNoStepYet before the first
    };
    std::vector<Download>::iterator find(const UserDict* dict);

    std::vector<Download> m_downloads;
    // The workers not yet deleted, ended or not.
    QVector<QPointer<CellDownload>> m_workers;
    std::unique_ptr<AppConfiguration> m_config;
    bool m_closing = false;
    // While a download may stage a dictionary not recorded yet.
    SwapLock m_installing;
};
