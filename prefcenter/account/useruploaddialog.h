// The progress box of a backup or restore: runs the transfer on its worker,
// shows "正在同步..." with an animation, gives the transfer 60 seconds and
// then shows the outcome until the user closes it with "确定".
#pragma once

#include <DDialog>
#include <QTimer>
#include <vector>

#include "nimbo_account_types.h"
#include "uploadthread.h"

class QLabel;
class QMovie;
class QPushButton;

class UserUploadDialog : public Dtk::Widget::DDialog {
    Q_OBJECT

public:
    explicit UserUploadDialog(QWidget* parent = nullptr);
    ~UserUploadDialog() override;

    UserUploadDialog(const UserUploadDialog&) = delete;
    UserUploadDialog& operator=(const UserUploadDialog&) = delete;

    // Start a backup (mode 1) or a restore (mode 2) and return at once; the
    // caller then runs exec(), which gives 1 when closed with "确定". False,
    // with nothing started, while another account operation (a timed-out
    // transfer among them) still runs.
    bool upload(std::vector<ZqAccountResourceType>& types);
    bool download(std::vector<ZqAccountResourceType>& types);

    // True from a start until its result or time-out.
    bool busy() const { return m_timer.isActive(); }
    const UploadThread& worker() const { return m_worker; }
    // Gives up a running transfer; its result still arrives (a failure).
    void giveUp() { m_worker.cancel(); }

signals:
    // Once per transfer that ended before its time-out; mode 1 backup, 2 restore.
    void upload_result(int mode, bool ok);

public slots:
    void upload_timeout();
    void on_upload(int mode, int rc);

private slots:
    void on_pushButton_clicked();
    void workerFinished();

private:
    bool start(int mode, std::vector<ZqAccountResourceType>& types);
    void endTransfer();
    void showOutcome(bool success, const QString& text);

    QPushButton* m_button = nullptr;
    QLabel* m_animationLabel = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QMovie* m_movie = nullptr;
    QTimer m_timer;
    bool m_timedOut = false;
    // Results arrive in the order the worker ran: the n-th result belongs to
    // the n-th run, and only the current transfer's run may show anything.
    quint64 m_runsStarted = 0;
    quint64 m_resultsSeen = 0;
    quint64 m_currentRun = 0;
    // The account operation the worker runs (AccountFlight), None when idle.
    int m_flightOp = 0;
    // Last: destroyed (and joined) first, while the members it reports to live.
    UploadThread m_worker;
};
