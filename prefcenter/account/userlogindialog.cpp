/*
 * Runs the login form: it checks the phone number and password locally, then takes the account's
 * single flight and runs LoginThread behind a busy overlay with a 60 s single-shot timer. The
 * worker's signals come back queued on the GUI thread. on_login shows the result, workerLoggedOut
 * reports logouts, and workerFinished gives the flight back once the thread has really stopped. A
 * result that arrives after the time-out is dropped, and if the worker stored the account anyway,
 * workerFinished starts an UndoLogin run under the same flight. Logout takes the same flight, and
 * the register and password-recovery hooks are refused while any operation holds it.
 */
#include "userlogindialog.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "accountflight.h"
#include "accountstate.h"
#include "dialogclosebutton.h"
#include "nimbo_api.h"
#include "nimbo_config.h"
#include "prefcenterresources.h"
#include "windowtitle.h"

namespace {

// The same pattern drives the field's validator and the check on click: a 1, then a digit from 3
// to 9, then nine more digits, e.g. 13812345678.
const char kPhonePattern[] = "1[3456789]\\d{9}";
const char kLoginText[] = "登       录";
const char kRedLook[] = "color: rgb(255, 0, 0);\nfont: 8pt \"Noto Sans CJK SC\";";
const char kFieldLook[] = "font:  10pt 'Noto Sans CJK TC';color:#333333;";
const char kLinkLook[] =
    "QPushButton{border:none;background:transparent;color:rgb(25, 135, 246);font:10px;}\n"
    "QPushButton:hover{color:rgb(0, 92, 190);}";

// The label is owned by parent, which deletes it; callers keep the returned pointer only where
// they change the label later.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& at, const char* look) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(at);
    label->setStyleSheet(look);
    // Texts of the service among them: never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

UserLoginDialog::UserLoginDialog(QWidget* parent) : Dtk::Widget::DDialog(parent) {
    initPrefcenterResources();
    buildForm();
    m_phoneMessage->hide();
    m_message->hide();
    // The validator is parented to the field and goes with it. It rejects edits that can no longer
    // become a match, but a partial number such as 138 can still be entered, and the click handler
    // then rejects it.
    m_phone->setValidator(new QRegularExpressionValidator(QRegularExpression(kPhonePattern), m_phone));
    // Queued because the worker emits from its own thread: the slots run on the GUI thread, in the
    // order the worker emitted.
    connect(&m_worker, &LoginThread::invoke_login, this, &UserLoginDialog::on_login, Qt::QueuedConnection);
    connect(&m_worker, &LoginThread::invoke_logout, this, &UserLoginDialog::workerLoggedOut,
            Qt::QueuedConnection);
    // finished() is queued too, so it can arrive after the worker has been started again;
    // workerFinished checks for that.
    connect(&m_worker, &QThread::finished, this, &UserLoginDialog::workerFinished, Qt::QueuedConnection);
    m_overlay->hide();
    m_movie = new QMovie(":/res/logining.gif", QByteArray(), this);
    // Scaled to the 84x84 busy label made in buildForm, so buildForm must have run first.
    m_movie->setScaledSize(m_busy->size());
    m_busy->setMovie(m_movie);
    m_timer.setSingleShot(true);
    // 60000 ms; login_timeout fires once per start, and the worker keeps running past it.
    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, this, &UserLoginDialog::login_timeout);
    // Last, after buildForm has named the buttons: this wires on_pushButton_clicked,
    // on_pushButton_2_clicked and on_pushButton_3_clicked to the clicked signals of pushButton,
    // pushButton_2 and pushButton_3.
    QMetaObject::connectSlotsByName(this);
}

UserLoginDialog::~UserLoginDialog() {
    // The worker ends by itself (the library limits every call); it is joined,
    // never terminated, so no file move or library lock is cut short.
    m_timer.stop();
    m_worker.wait();
    // Queued finished() signals are not delivered to a destroyed dialog, so a flight still held
    // for a timed-out login or an undo is given back here.
    endFlight();
}

void UserLoginDialog::buildForm() {
    setObjectName("UserLoginDialog");
    // Fixed at 420x250; the overlay, the top strip and the contents margins below are sized to
    // match.
    resize(420, 250);
    setMinimumSize(420, 250);
    setMaximumSize(420, 250);
    setStyleSheet(
        "QDialog{border-width: 2px;border-style:solid;border-color: #999999;background-color:#FFFFFF;}");

    addLabel(this, "label", "用户登录", QRect(20, 10, 111, 23),
             "font:  10pt 'Noto Sans CJK TC Bold';color:#333333;");
    addLabel(this, "label_2", "账号", QRect(20, 58, 81, 20), kFieldLook)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName("lineEdit");
    m_phone->setGeometry(120, 59, 220, 22);
    m_phone->setPlaceholderText("请输入手机号");
    m_phone->setMaxLength(16);
    m_phoneMessage = addLabel(this, "label_3", "不能为空", QRect(120, 80, 221, 23), kRedLook);
    addLabel(this, "label_4", "密码", QRect(50, 108, 51, 20), kFieldLook)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_password = new QLineEdit(this);
    m_password->setObjectName("lineEdit_2");
    m_password->setGeometry(120, 110, 220, 22);
    m_password->setPlaceholderText("请输入密码");
    m_password->setMaxLength(64);
    m_password->setEchoMode(QLineEdit::Password);
    m_message = addLabel(this, "label_5", "不能为空", QRect(120, 130, 221, 23), kRedLook);

    m_login = new QPushButton(kLoginText, this);
    m_login->setObjectName("pushButton");
    m_login->setGeometry(130, 170, 180, 25);
    m_login->setStyleSheet(
        "QPushButton{background-color:rgb(25, 135, 246); border-width:1px;  border-radius:5px; font: 10pt; "
        "border-color: rgb(0, 123, 247);border-style:solid;color:rgb(255, 255, 255);}");
    // The object names pushButton_2 and pushButton_3 are what connectSlotsByName matches to the
    // register and password-recovery slots.
    const struct {
        const char* name;
        const char* text;
        int x;
    } links[] = {{"pushButton_2", "注册账号", 120}, {"pushButton_3", "忘记密码", 250}};
    for (const auto& l : links) {
        auto* link = new QPushButton(l.text, this);
        link->setObjectName(l.name);
        link->setGeometry(l.x, 200, 64, 28);
        link->setFocusPolicy(Qt::NoFocus);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(kLinkLook);
    }
    // A 2 px strip across the top, in the 2 px the top contents margin leaves free.
    addLabel(this, "label_6", QString(), QRect(0, 0, 420, 2), "background-color: rgb(25, 135, 246);");

    // Hidden by the constructor and shown only while a login runs: it covers the whole 420x250
    // form with a translucent white layer and the busy label.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName("widget");
    m_overlay->setGeometry(0, 0, 420, 250);
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    m_overlay->setStyleSheet("QWidget{background: rgba(255, 255, 255, 70%);}");
    m_busy = addLabel(m_overlay, "label_7", QString(), QRect(180, 70, 84, 84), "background: transparent;");
    // Raised over the children created before it, so that when it is shown, clicks on the fields
    // and buttons beneath land on the overlay.
    m_overlay->raise();

    clearWindowTitle(this);
    // With a height of 250, the bottom margin is 230; the top margin of 2 matches the strip.
    setContentsMargins(0, 2, 0, height() - 20);
    prefcenter::addDialogCloseButton(this);
    m_phone->setFocus();
}

// Only the view is reset: m_timedOut, the flight and a running worker stay as they are.
void UserLoginDialog::clear() {
    m_phone->clear();
    m_password->clear();
    m_phoneMessage->hide();
    m_message->hide();
    m_overlay->hide();
    m_timer.stop();
    m_movie->stop();
}

void UserLoginDialog::on_pushButton_clicked() {
    const QString phone = m_phone->text();
    if (phone.isEmpty()) {
        m_phoneMessage->setText("手机号不能为空");
        m_phoneMessage->show();
    } else if (QRegularExpression(kPhonePattern).match(phone).capturedStart() != 0) {
        m_phoneMessage->setText("手机号格式不正确");
        m_phoneMessage->show();
    } else {
        m_phoneMessage->hide();
    }
    if (m_password->text().isEmpty()) {
        m_message->setText("密码不能为空");
        m_message->show();
    } else {
        m_message->hide();
    }
    // Both fields are checked before this return, so both messages can show at once.
    if (!m_phoneMessage->isHidden() || !m_message->isHidden()) {
        return;
    }
    // The flight is taken only after the form has passed, so a rejected form never holds it.
    if (!beginFlight(AccountFlight::Login)) {
        // A login that ran past its time limit, or another account operation,
        // has not ended yet; the button comes back when it has.
        qDebug().noquote() << "UserLoginDialog::on_pushButton_clicked | an account operation still runs";
        return;
    }
    m_login->setText("登录中");
    m_overlay->show();
    m_movie->start();
    // Reset for this run, so that this login's result is shown and not dropped.
    m_timedOut = false;
    m_worker.setValue(phone, m_password->text(), LoginThread::Login);
    m_worker.start();
    m_timer.start();
}

void UserLoginDialog::endBusy() {
    m_timer.stop();
    m_movie->stop();
    m_overlay->hide();
    m_login->setText(kLoginText);
    // repaint() draws the change at once, before control goes back to the event loop.
    repaint();
}

void UserLoginDialog::login_timeout() {
    m_timedOut = true;
    endBusy();
    m_message->setText("登录超时");
    m_message->show();
    // The worker is left to end; until it has, no second login starts.
    m_login->setEnabled(!m_worker.isRunning());
    repaint();
    qDebug().noquote() << "UserLoginDialog::login_timeout | no result within 60 s";
}

void UserLoginDialog::on_login(int rc, QString message) {
    if (m_timedOut) {
        // The user was told it failed: a login that stood after all is undone
        // once the worker has ended (files back from ".bak", account cleared).
        m_undoPending = m_worker.accountStored();
        qDebug().noquote() << "UserLoginDialog::on_login | result after the time-out dropped, rc=" << rc
                           << (m_undoPending ? ", undoing the login" : "");
        return;
    }
    endBusy();
    switch (rc) {
        case 0:
            // rc 0: the nickname is read from the stored configuration, and the dialog closes
            // accepted.
            emit loginSuccess(QString::fromStdString(NimboConfig::getNickname()));
            accept();
            return;
        // These codes show the service's own message: 100001 under the password, 100006 and 100016
        // under the phone number.
        case 100001:
            m_message->setText(message);
            m_message->show();
            return;
        case 100006:
        case 100016:
            m_phoneMessage->setText(message);
            m_phoneMessage->show();
            return;
        case NimboApi::kNotStored:
            // The user's own files are back in place by now, unless the login
            // could not be undone: the dialog and the window then say the
            // account is logged in, as the disk has it.
            m_message->setText(m_worker.accountStored() ? "账号数据保存失败，登录未能撤销"
                                                        : "账号数据保存失败");
            m_message->show();
            if (m_worker.accountStored())
                emit loginSuccess(QString::fromStdString(NimboConfig::getNickname()));
            return;
        // -2 and every other code get fixed texts; the service's message is not shown for them.
        case -2:
            m_message->setText("当前网络不可用");
            m_message->show();
            return;
        default:
            m_message->setText("登录异常");
            m_message->show();
            return;
    }
}

// Used for logout and the undo; the login button sets the worker's values itself.
void UserLoginDialog::startWorker(const QString& phone, const QString& password, int mode) {
    m_worker.setValue(phone, password, mode);
    m_worker.start();
}

bool UserLoginDialog::beginFlight(int op) {
    // Refused while this dialog's worker still runs, even when the flight is free, because start()
    // on a running QThread does nothing. m_flightOp records which operation endFlight must end.
    if (m_worker.isRunning() || !AccountFlight::instance().begin(AccountFlight::Operation(op))) {
        return false;
    }
    m_flightOp = op;
    return true;
}

void UserLoginDialog::endFlight() {
    // Ends the operation recorded by beginFlight, then marks that none is held.
    AccountFlight::instance().end(AccountFlight::Operation(m_flightOp));
    m_flightOp = AccountFlight::None;
}

bool UserLoginDialog::logout() {
    // Never queued: a second logout behind the first would find the user's
    // own files in place of the account's.
    if (!beginFlight(AccountFlight::Logout)) {
        qDebug().noquote() << "UserLoginDialog::logout | an account operation still runs, logout refused";
        return false;
    }
    // No phone number or password is passed: the mode alone tells the worker what to do.
    startWorker(QString(), QString(), LoginThread::Logout);
    return true;
}

void UserLoginDialog::workerLoggedOut(int rc) {
    if (m_undoing) {
        // The window never learnt of that login, so it hears of no logout
        // either; unless it could not be undone, and stays as the disk has it.
        m_undoing = false;
        // rc is the undo's result; the login stays reported only if the account is also found on
        // disk.
        if (rc != 0 && userfiles::accountStoredOnDisk()) {
            qWarning().noquote() << "UserLoginDialog::workerLoggedOut | late login not undone, rc=" << rc;
            emit loginSuccess(QString::fromStdString(NimboConfig::getNickname()));
            return;
        }
        qDebug().noquote() << "UserLoginDialog::workerLoggedOut | late login undone";
        return;
    }
    // A plain logout: rc is passed on as it is.
    emit logoutNotify(rc);
}

void UserLoginDialog::workerFinished() {
    // finished() is queued: if a run such as the undo below has been started since, this signal
    // belongs to the earlier run and is ignored.
    if (m_worker.isRunning()) {
        return;
    }
    if (m_undoPending) {
        // Part of the same login: the flight stays taken until the undo ends.
        m_undoPending = false;
        m_undoing = true;
        startWorker(QString(), QString(), LoginThread::UndoLogin);
        return;
    }
    endFlight();
    // Gives back the button that login_timeout may have disabled.
    m_login->setEnabled(true);
}

void UserLoginDialog::followHook(const DialogHook& hook, const char* done, const char* closed) {
    if (!hook) {
        qDebug().noquote() << "UserLoginDialog::followHook | dialog not available";
        return;
    }
    // Checked before the hook runs: registering or recovering a password is refused while any
    // account operation holds the flight.
    if (AccountFlight::instance().busy()) {
        qDebug().noquote() << "UserLoginDialog::followHook | an account operation still runs";
        return;
    }
    // Runs the hook's dialog. A result of 1 only logs, -1 also closes this dialog rejected, and
    // any other result changes nothing.
    const int result = hook();
    if (result == 1) {
        qDebug().noquote() << done;
    } else if (result == -1) {
        qDebug().noquote() << closed;
        reject();
    }
}

void UserLoginDialog::on_pushButton_2_clicked() {
    followHook(m_register, "register success, register dialog closed, ready login...",
               "register dialog closed");
}

void UserLoginDialog::on_pushButton_3_clicked() {
    followHook(m_lookfor, "lookfor password success, lookfor dialog closed, ready login...",
               "lookfor dialog closed");
}
