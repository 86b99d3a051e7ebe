// The worker of a backup or restore: mode 1 uploads each chosen kind on its
// own, so one failed kind does not keep the others from the account; mode 2
// downloads all chosen kinds in one call. The result goes out as invoke_upload.
#pragma once

#include <QThread>
#include <atomic>
#include <vector>

#include "nimbo_account_types.h"

class UploadThread : public QThread {
    Q_OBJECT

public:
    enum Mode { Backup = 1, Restore = 2 };

    explicit UploadThread(QObject* parent = nullptr);
    // Never ends a running transfer by force: waits for it.
    ~UploadThread() override;

    // Called before start(), never while running; the kinds are copied.
    void setType(int mode, const std::vector<ZqAccountResourceType>& types);
    // Gives up the running transfer (from any thread): a restore given up
    // writes no file. The next setType clears it.
    void cancel() { m_cancel = true; }

signals:
    // rc: 0 success, otherwise the failing call's code.
    void invoke_upload(int mode, int rc);

protected:
    void run() override;

private:
    int m_mode = 0;
    std::vector<ZqAccountResourceType> m_types;
    std::atomic<bool> m_cancel{false};
};
