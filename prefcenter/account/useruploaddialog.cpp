/*
 * Shows one account sync in a fixed 320x200 box: an upload as UploadThread::Backup or a download
 * as Restore. While the worker runs, the box shows a spinner and progress text; afterwards it
 * shows an icon, a line of outcome and an enabled button that closes it. start takes the account's
 * single flight, numbers the run, and starts the worker and a 60 s single-shot timer. Results come
 * back queued: on_upload shows the matching one and emits upload_result, upload_timeout shows a
 * failure without stopping the worker, and workerFinished gives the flight back only once the
 * thread has stopped.
 */
#include "useruploaddialog.h"

#include <QDebug>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include "accountflight.h"
#include "windowtitle.h"

// The box's pictures are a resource of their own; Q_INIT_RESOURCE must be
// used outside any namespace.
static void registerSyncPictures() { Q_INIT_RESOURCE(prefcentersync); }

namespace {

const int kTransferTimeoutMs = 60000;

const char kBusyButtonLook[] =
    "QPushButton{background-color:#eeeeee; border-width:1px;  border-radius:5px; font: 13px; "
    "border-color: #eeeeee;border-style:solid;color:rgb(255, 255, 255);}";
const char kReadyButtonLook[] =
    "QPushButton{background-color:rgb(25, 135, 246); border-width:1px;  border-radius:5px; font: 13px; "
    "border-color: rgb(0, 123, 247);border-style:solid;color:rgb(255, 255, 255);}";
const char kSuccessIcon[] = "QLabel{background:url(:/res/dh.png)}";
const char kFailureIcon[] = "QLabel{background:url(:/res/ch.png)}";

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

UserUploadDialog::UserUploadDialog(QWidget* parent) : Dtk::Widget::DDialog(parent) {
    // A function-local static: the resource is registered once, when the first dialog is built,
    // however many follow.
    static const bool registered = (registerSyncPictures(), true);
    (void)registered;
    setObjectName("UserUploadDialog");
    resize(320, 200);
    setMinimumSize(320, 200);
    setMaximumSize(320, 200);
    setStyleSheet(
        "QDialog{border-width: 2px;border-style:solid;border-color: #999999;background-color:#FFFFFF;}");

    addLabel(this, "label", tr("用户词同步"), QRect(20, 10, 111, 23))
        ->setStyleSheet("font:  10pt 'Noto Sans CJK TC Bold';color:#333333;");
    m_button = new QPushButton(tr("确定"), this);
    m_button->setObjectName("pushButton");
    m_button->setGeometry(230, 170, 70, 25);
    m_animationLabel = addLabel(this, "label_2", QString(), QRect(120, 50, 84, 84));
    m_progress = addLabel(this, "label_3", tr("正在同步..."), QRect(110, 140, 111, 21));
    m_progress->setStyleSheet("QLabel{font:9pt bold;color: rgb(255, 85, 0);}");
    addLabel(this, "label_4", QString(), QRect(0, 0, 320, 2))
        ->setStyleSheet("background-color: rgb(25, 135, 246);");
    m_icon = addLabel(this, "label_5", QString(), QRect(80, 80, 38, 38));
    m_text = addLabel(this, "label_6", QString(), QRect(120, 90, 111, 21));
    m_text->setStyleSheet("QLabel{font:13px;}");
    clearWindowTitle(this);
    setContentsMargins(0, 2, 0, height() - 20);

    m_movie = new QMovie(":/res/logining.gif", QByteArray(), this);
    m_movie->setScaledSize(m_animationLabel->size());
    m_animationLabel->setMovie(m_movie);

    // Disabled and grey until an outcome is shown; a disabled button emits no clicked(), so it
    // cannot accept the dialog before then.
    m_button->setEnabled(false);
    m_button->setStyleSheet(kBusyButtonLook);
    m_icon->hide();
    m_text->hide();

    m_timer.setSingleShot(true);
    m_timer.setInterval(kTransferTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &UserUploadDialog::upload_timeout);
    // The worker lives on the GUI thread's side; its signals arrive queued.
    connect(&m_worker, &UploadThread::invoke_upload, this, &UserUploadDialog::on_upload,
            Qt::QueuedConnection);
    connect(&m_worker, &QThread::finished, this, &UserUploadDialog::workerFinished, Qt::QueuedConnection);
    connect(m_button, &QPushButton::clicked, this, &UserUploadDialog::on_pushButton_clicked);
}

UserUploadDialog::~UserUploadDialog() {
    // Joins the worker without cutting it off, then gives the flight back through workerFinished,
    // which now finds the thread stopped.
    m_worker.wait();
    workerFinished();
}

bool UserUploadDialog::upload(std::vector<ZqAccountResourceType>& types) {
    return start(UploadThread::Backup, types);
}

bool UserUploadDialog::download(std::vector<ZqAccountResourceType>& types) {
    return start(UploadThread::Restore, types);
}

bool UserUploadDialog::start(int mode, std::vector<ZqAccountResourceType>& types) {
    // Backup maps to AccountFlight::Backup, and every other mode to Restore.
    const int op = mode == UploadThread::Backup ? AccountFlight::Backup : AccountFlight::Restore;
    // A timed-out transfer still holds the worker; it is never cut off, and
    // nothing waits behind it.
    if (m_worker.isRunning() || !AccountFlight::instance().begin(AccountFlight::Operation(op))) {
        qDebug().noquote() << "UserUploadDialog::start | an account operation still runs, mode" << mode
                           << "refused";
        return false;
    }
    m_flightOp = op;
    m_timer.stop();
    m_movie->stop();
    m_button->setEnabled(false);
    m_button->setStyleSheet(kBusyButtonLook);
    m_icon->hide();
    m_text->hide();
    m_animationLabel->show();
    m_progress->show();
    m_timedOut = false;
    m_timer.start();
    m_movie->start();
    m_worker.setType(mode, types);
    // Numbers the run: m_runsStarted counts starts and on_upload counts results, so the n-th
    // result seen is taken as the n-th run's.
    m_currentRun = ++m_runsStarted;
    m_worker.start();
    return true;
}

void UserUploadDialog::workerFinished() {
    // finished() is queued: the worker may have been started again meanwhile.
    if (m_worker.isRunning()) return;
    AccountFlight::instance().end(AccountFlight::Operation(m_flightOp));
    m_flightOp = AccountFlight::None;
}

// Stops the wait look and gives the button back.
void UserUploadDialog::endTransfer() {
    m_timer.stop();
    m_movie->stop();
    m_animationLabel->hide();
    m_progress->hide();
    m_button->setEnabled(true);
    m_button->setStyleSheet(kReadyButtonLook);
}

void UserUploadDialog::on_upload(int mode, int rc) {
    // Every result is counted, even a dropped one. For example, if run 2 timed out, its late
    // result is the second counted and is dropped by m_timedOut; run 3's result is then the third
    // and matches m_currentRun 3.
    const quint64 run = ++m_resultsSeen;
    if (m_timedOut || run != m_currentRun) {
        qDebug().noquote() << "UserUploadDialog::on_upload | late result dropped, mode" << mode << "rc" << rc;
        return;
    }
    endTransfer();
    const bool ok = rc == 0;
    showOutcome(ok, ok ? tr("账号同步成功") : tr("账号同步失败"));
    qDebug().noquote() << "UserUploadDialog::on_upload | result shown, mode" << mode
                       << (ok ? "success" : "failure");
    // Emitted only for results that are shown; a timed-out run reports nothing here.
    emit upload_result(mode, ok);
}

void UserUploadDialog::upload_timeout() {
    m_timedOut = true;
    endTransfer();
    showOutcome(false, tr("账号同步超时"));
    // The worker is not stopped; when its result comes, it meets m_timedOut and is dropped.
    if (m_worker.isRunning()) {
        qDebug().noquote() << "UserUploadDialog::upload_timeout | user upload thread still running, "
                              "its result will be dropped";
    } else {
        qDebug().noquote() << "UserUploadDialog::upload_timeout | user upload thread quit success";
    }
}

void UserUploadDialog::showOutcome(bool success, const QString& text) {
    m_icon->setStyleSheet(success ? kSuccessIcon : kFailureIcon);
    m_text->setText(text);
    m_icon->show();
    m_text->show();
    // Painted at once rather than at the next pass of the event loop.
    repaint();
}

// Connected in the constructor; the button is enabled only by endTransfer, once an outcome is
// shown.
void UserUploadDialog::on_pushButton_clicked() { accept(); }
