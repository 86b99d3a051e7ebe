/*
 * A fixed-size phone-number form, used for registration when flow is 0 and for password recovery
 * otherwise: ask for a code, check the form, check the code with the service, then run the derived
 * dialog's operation worker while holding the AccountFlight slot. A submit made while the code
 * request is still out waits in m_check as AfterRequest, and the check starts once that worker
 * finishes. A 60 s timer limits the operation; after a timeout, late results are dropped, and the
 * slot is freed only when the worker's finished signal arrives. Results and worker ends arrive
 * through queued connections, so they run on the dialog's thread.
 */
#include "accountformdialog.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <memory>
#include <string>

#include "accountflight.h"
#include "accountformrules.h"
#include "accountwaitoverlay.h"
#include "dialogclosebutton.h"
#include "nimbo_api.h"
#include "onlinecalls.h"
#include "windowtitle.h"

// The pictures (wait animation, success and failure marks) are the backup
// box's resource; Q_INIT_RESOURCE must be used outside any namespace, and a
// second registration of the same data is ignored.
static void registerAccountPictures() { Q_INIT_RESOURCE(prefcentersync); }

namespace {

const char kDialogStyle[] =
    "QDialog{border-width: 2px;border-style:solid;border-color: #999999;background-color:#FFFFFF;}";
const char kCaptionStyle[] = "font:  10pt 'Noto Sans CJK TC';color:#333333;";
const char kErrorStyle[] = "QLabel{color: rgb(255, 0, 0);font: 8pt ;}";
const char kPageStyle[] = "QWidget{background-color: rgb(255, 255, 255);}";
// arg replaces both %1 markers with the same font.
const char kCodeButtonStyle[] =
    "QPushButton{background-color:#FFFFFF; border-width:1px;  border-radius:5px; font: %1; "
    "border-color: rgb(144, 144, 144);border-style:solid;}\n"
    "QPushButton:pressed{background-color:#FFFFFF; border-width:1px;  border-radius:5px; font: %1; "
    "border-color: rgb(144, 144, 144);border-style:solid;color:#1987F6;}";

QString blueButtonStyle(const char* font) {
    return QString(
               "QPushButton{background-color:rgb(25, 135, 246); border-width:1px;  border-radius:5px; font: "
               "%1; "
               "border-color: rgb(0, 123, 247);border-style:solid;color:rgb(255, 255, 255);}")
        .arg(font);
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QLabel* addCaption(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
    QLabel* label = addLabel(parent, name, QString::fromUtf8(text), geometry);
    label->setStyleSheet(kCaptionStyle);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Error texts are the dialog's own, shown as plain text all the same.
QLabel* addError(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
    QLabel* label = addLabel(parent, name, QString::fromUtf8(text), geometry);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(kErrorStyle);
    label->hide();
    return label;
}

// Every field sits at x 90 with a fixed 220×22 size; only the height differs.
QLineEdit* addField(QWidget* parent, const char* name, int y, int maxLength, const char* placeholder) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(90, y, 220, 22);
    field->setFixedSize(220, 22);
    field->setMaxLength(maxLength);
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    return field;
}

QPushButton* addBlueButton(QWidget* parent, const char* name, const char* text, const QRect& geometry,
                           const char* font = "10pt") {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFixedSize(180, 25);
    button->setStyleSheet(blueButtonStyle(font));
    return button;
}

}  // namespace

AccountFormDialog::AccountFormDialog(const Texts& texts, QWidget* parent)
    : Dtk::Widget::DDialog(parent), m_texts(texts) {
    // The function-local static registers the pictures on the first dialog only.
    static const bool registered = (registerAccountPictures(), true);
    (void)registered;
    setObjectName(texts.objectName);
    resize(420, 330);
    setMinimumSize(420, 330);
    setMaximumSize(420, 330);
    setStyleSheet(kDialogStyle);
    buildForm();
    clearWindowTitle(this);
    setContentsMargins(0, 2, 0, height() - 20);
    prefcenter::addDialogCloseButton(this);

    m_timer.setSingleShot(true);
    // The operation limit: 60000 ms, single shot, ending in register_timeout.
    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, this, &AccountFormDialog::register_timeout);
    m_countdownTimer.setSingleShot(false);
    // One tick a second; verify_display counts m_countdown down from 60.
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &AccountFormDialog::verify_display);
    m_countdown = 60;
    // Queued, so the worker's result and end are handled on the dialog's thread.
    connect(&m_codeWorker, &verifyCodeThread::on_verify_code_result, this, &AccountFormDialog::on_verify_code,
            Qt::QueuedConnection);
    connect(&m_codeWorker, &QThread::finished, this, &AccountFormDialog::codeRequestEnded,
            Qt::QueuedConnection);
    // This connects the on_<objectName>_clicked slots, so it must come after buildForm, and the
    // object names given there must match the slot names.
    QMetaObject::connectSlotsByName(this);
}

AccountFormDialog::~AccountFormDialog() {
    // A code request still on its way is given up and waited for: its result
    // must find the dialog. The derived dialog has joined the operation worker
    // already.
    m_codeWorker.cancelAndWait();
    // Frees the flight slot if this dialog still holds it.
    if (m_inFlight) AccountFlight::instance().end(AccountFlight::Operation(flightOperation()));
}

int AccountFormDialog::flightOperation() const {
    return m_texts.flow == 0 ? AccountFlight::Register : AccountFlight::Recover;
}

// Only through this connection does operationFinished run, and with it the release of the flight
// slot.
void AccountFormDialog::attachOperationWorker() {
    QThread& worker = operationWorker();
    connect(&worker, &QThread::finished, this, &AccountFormDialog::operationFinished, Qt::QueuedConnection);
}

void AccountFormDialog::buildForm() {
    addLabel(this, "label_head", QString(), QRect(0, 0, 420, 2))
        ->setStyleSheet("background-color: rgb(25, 135, 246);");
    addLabel(this, "label", QString::fromUtf8(m_texts.title), QRect(20, 10, 111, 23))
        ->setStyleSheet("font:  10pt 'Noto Sans CJK TC Bold';color:#333333;");

    m_main = new QWidget(this);
    m_main->setObjectName("widget_main");
    m_main->setGeometry(9, 30, 401, 299);

    // The two upper captions end at 71 like the lower ones; their boxes start at
    // the form's edge (the form's -10 reached past the dialog's left edge).
    addCaption(m_main, "label_2", "账号", QRect(0, 18, 71, 20));
    m_phone = addField(m_main, "lineEdit", 20, prefcenter::kPhoneMaxLength, "请输入手机号");
    m_phone->setValidator(
        new QRegExpValidator(QRegExp(prefcenter::kPhonePattern, Qt::CaseSensitive), m_phone));
    m_phoneError = addError(m_main, "label_phone", "不能为空", QRect(90, 50, 221, 20));

    addCaption(m_main, "label_3", "验证码", QRect(0, 68, 71, 20));
    m_code = addField(m_main, "lineEdit_2", 70, prefcenter::kCodeMaxLength, "请输入验证码");
    m_codeButton = new QPushButton(QString::fromUtf8("获取验证码"), m_main);
    m_codeButton->setObjectName("pushButton_2");
    // Wide enough for the countdown "重新发送(59s)" in 9 points, ending where it did.
    m_codeButton->setGeometry(312, 70, 89, 22);
    m_codeButton->setFixedSize(89, 22);
    m_codeButton->setStyleSheet(QString(kCodeButtonStyle).arg("9pt"));
    m_codeError = addError(m_main, "label_verify", "验证码错误", QRect(90, 100, 221, 23));

    addCaption(m_main, "label_4", m_texts.passwordCaption, QRect(10, 120, 61, 20));
    m_password = addField(m_main, "lineEdit_3", 120, prefcenter::kPasswordMaxLength, "请输入密码");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setValidator(new QRegExpValidator(QRegExp(prefcenter::kPasswordCharsPattern), m_password));
    QLabel* hint = addLabel(m_main, "label_pass", QString(), QRect(80, 150, 221, 23));
    hint->setStyleSheet("QLabel{font:8pt;}");
    hint->setText(QString("<font color = #FF0000 >%1</font>").arg("*") +
                  QString("<font color = #999999>%1</font>")
                      .arg(QString::fromUtf8(" 密码由字母数字组合，并且不低于6位")));

    m_confirmationCaption = addCaption(m_main, "label_5", "确认密码", QRect(10, 180, 61, 20));
    m_confirmation = addField(m_main, "lineEdit_4", 180, prefcenter::kPasswordMaxLength, "请输入密码");
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_confirmation->setValidator(
        new QRegExpValidator(QRegExp(prefcenter::kPasswordCharsPattern), m_confirmation));
    m_passwordError =
        addError(m_main, "label_pwd", "两次密码不相同，请重新输入密码", QRect(90, 210, 221, 23));
    // The agreement error shares the password error's place; on_pushButton_clicked never shows
    // both at once.
    if (m_texts.agreement) {
        m_agreementError =
            addError(m_main, "label_pri", "请勾选接受用户协议与隐私政策", QRect(90, 210, 221, 23));
    }

    m_button = addBlueButton(m_main, "pushButton", m_texts.button,
                             QRect(100, m_texts.agreement ? 265 : 250, 180, 25));

    // The overlay covers the whole form, including the submit button.
    m_wait = new AccountWaitOverlay(QRect(150, 110, 84, 84), m_main);
    m_wait->setGeometry(0, -28, 421, 331);

    m_success = new QWidget(this);
    m_success->setObjectName("widget_succ");
    buildResultPage(m_success, true);
    m_failure = new QWidget(this);
    m_failure->setObjectName("widget_fail");
    buildResultPage(m_failure, false);
}

void AccountFormDialog::buildResultPage(QWidget* page, bool success) {
    page->setGeometry(9, 30, 401, 291);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(kPageStyle);
    const int y = success ? 90 : 110;
    QLabel* icon = addLabel(page, success ? "label_10" : "label_7", QString(), QRect(130, y, 38, 38));
    icon->setFixedSize(38, 38);
    icon->setStyleSheet(success ? "QLabel{background:url(:/res/dh.png)}"
                                : "QLabel{background:url(:/res/ch.png)}");
    QLabel* text = addLabel(page, success ? "label_9" : "label_8",
                            QString::fromUtf8(success ? m_texts.succeeded : m_texts.failed),
                            QRect(190, y + 10, 111, 21));
    text->setStyleSheet(QString("QLabel{font:%1;}").arg(success ? m_texts.successFont : "10pt"));
    if (success) {
        addBlueButton(page, "pushButton_succ", "返回登录", QRect(120, 190, 180, 25),
                      m_texts.successButtonFont);
    } else {
        addBlueButton(page, "pushButton_fail", m_texts.retry, QRect(120, 210, 180, 25));
    }
    page->hide();
}

// Changes only the intervals; the countdown still takes 60 ticks.
void AccountFormDialog::setTimings(int operationMs, int countdownMs) {
    m_timer.setInterval(operationMs);
    m_countdownTimer.setInterval(countdownMs);
}

// True while the code request, the operation or the code check is still out.
bool AccountFormDialog::workersRunning() {
    return m_codeWorker.isRunning() || operationWorker().isRunning() || checkingCode();
}

void AccountFormDialog::showMessage(QLabel* label, const QString& text) {
    label->setText(text);
    label->show();
}

void AccountFormDialog::on_pushButton_2_clicked() {
    // Disabled first, so a second click cannot start another request; a bad phone number turns it
    // back on.
    m_codeButton->setEnabled(false);
    const QString phone = m_phone->text();
    const QString error = prefcenter::phoneError(phone);
    if (!error.isEmpty()) {
        showMessage(m_phoneError, error);
        m_codeButton->setEnabled(true);
        return;
    }
    m_phoneError->hide();
    // A refused request re-enables the button while its worker is still returning.
    m_codeWorker.wait();
    m_sentPhone = phone;
    m_codeWorker.setValue(m_texts.flow, phone);
    m_codeWorker.start();
}

// On failure the button comes back; on success the countdown starts and keeps the button disabled.
void AccountFormDialog::on_verify_code(int rc) {
    const QString error = prefcenter::codeRequestError(m_texts.flow, rc);
    if (!error.isEmpty()) {
        showMessage(m_phoneError, error);
        m_codeButton->setEnabled(true);
        return;
    }
    m_code->setFocus();
    m_countdownTimer.start();
}

// With 60 at the start, ticks 1 to 60 show 60 down to 1, and tick 61 brings the button back and
// resets the count.
void AccountFormDialog::verify_display() {
    if (m_countdown != 0) {
        m_codeButton->setText(prefcenter::resendText(m_countdown));
        --m_countdown;
        return;
    }
    m_codeButton->setEnabled(true);
    m_codeButton->setText(QString::fromUtf8("获取验证码"));
    m_countdownTimer.stop();
    m_countdown = 60;
}

void AccountFormDialog::on_pushButton_clicked() {
    // Returns while the operation timer runs or a code check is pending.
    if (m_timer.isActive() || m_check != CodeCheck::None) {
        return;  // an attempt is on its way (a key may reach the covered button)
    }
    const QString phone = m_phone->text();
    const QString code = m_code->text();
    const prefcenter::AccountFormCheck check = prefcenter::checkAccountForm(
        phone, code, m_password->text(), m_confirmation->text(), m_texts.agreement, agreed());
    if (check.phoneError.isEmpty()) {
        m_phoneError->hide();
    } else {
        showMessage(m_phoneError, check.phoneError);
    }
    if (check.codeError.isEmpty()) {
        m_codeError->hide();
    } else {
        showMessage(m_codeError, check.codeError);
    }
    // A password error hides the agreement error and stops here; the phone and code errors have
    // already been updated.
    if (!check.passwordError.isEmpty()) {
        showMessage(m_passwordError, check.passwordError);
        if (m_agreementError) m_agreementError->hide();
        return;
    }
    m_passwordError->hide();
    if (m_agreementError) m_agreementError->setVisible(check.agreementError);
    if (!check.proceed) {
        return;
    }
    // A code counts only for the phone number it was requested for; any other number, including
    // one entered with no code requested, is treated as a wrong code.
    if (phone != m_sentPhone) {
        if (m_texts.flow == 0) {
            qDebug().noquote()
                << "AccountFormDialog::on_pushButton_clicked | use different phone,is forbidden";
        }
        showMessage(m_codeError, QString::fromUtf8("验证码有误"));
        return;
    }
    if (operationWorker().isRunning() || AccountFlight::instance().busy()) {
        // The worker of an attempt that ran out of time has not returned yet;
        // nothing is queued behind it.
        qDebug().noquote() << "AccountFormDialog::on_pushButton_clicked | an account operation still runs";
        return;
    }
    // The values are copied so that later edits cannot change what the check and the operation
    // use.
    m_checkedForm = {code, phone, m_password->text()};
    // The check goes against the last request's sequence number: it follows that request.
    m_check = CodeCheck::AfterRequest;
    // Otherwise codeRequestEnded starts the check once the request's worker has finished.
    if (!m_codeWorker.isRunning()) checkCode();
}

void AccountFormDialog::checkCode() {
    m_check = CodeCheck::Asked;
    // Shared so that the work and its completion see the same values; -1 is non-zero, which
    // onCodeChecked treats as a wrong code.
    auto rc = std::make_shared<int>(-1);
    auto errMsg = std::make_shared<std::string>();
    const std::string code = m_checkedForm.code.toStdString();
    OnlineCalls::process()->run(
        this,
        [code, rc, errMsg](const std::atomic<bool>& cancel) {
            *rc = NimboApi::verifyCode(code, *errMsg, cancel);
        },
        [this, rc, errMsg] { onCodeChecked(*rc, QString::fromStdString(*errMsg)); });
}

void AccountFormDialog::onCodeChecked(int rc, const QString& errMsg) {
    // Cleared first, so a new submit is accepted again whatever the outcome.
    m_check = CodeCheck::None;
    // The form's copy (a password among it) is kept no longer than the check.
    const CheckedForm form = m_checkedForm;
    m_checkedForm = CheckedForm();
    qDebug().noquote().nospace() << "AccountFormDialog::on_pushButton_clicked | user sendVerify, rc=" << rc
                                 << ", errormsg=" << errMsg;
    if (rc != 0) {
        showMessage(m_codeError, QString::fromUtf8("验证码有误"));
        return;
    }
    startOperation(form.phone, form.password);
}

void AccountFormDialog::codeRequestEnded() {
    // Only a submit that waited for this request starts a check here.
    if (m_check == CodeCheck::AfterRequest) checkCode();
}

void AccountFormDialog::startOperation(const QString& phone, const QString& password) {
    // If another account operation holds the slot, nothing changes and the form stays as it is.
    if (!AccountFlight::instance().begin(AccountFlight::Operation(flightOperation()))) {
        return;
    }
    // Marks that this dialog holds the slot, so operationFinished or the destructor frees it
    // exactly once.
    m_inFlight = true;
    if (m_texts.busyButton) {
        m_button->setText(QString::fromUtf8(m_texts.busyButton));
    }
    m_wait->start();
    m_timedOut = false;
    setOperationValue(phone, password);
    operationWorker().start();
    m_timer.start();
}

void AccountFormDialog::operationFinished() {
    // Does nothing while the worker still reports itself running; otherwise frees the slot if it
    // is held and turns the button back on.
    if (operationWorker().isRunning()) {
        return;
    }
    if (m_inFlight) AccountFlight::instance().end(AccountFlight::Operation(flightOperation()));
    m_inFlight = false;
    m_button->setEnabled(true);
}

void AccountFormDialog::endWaiting() {
    m_timer.stop();
    m_countdownTimer.stop();
    m_wait->stop();
}

void AccountFormDialog::on_register(int val) {
    // After a timeout the form has moved on, so a late result must not switch to a result page.
    if (m_timedOut) {
        qDebug().noquote() << "AccountFormDialog::on_register | late result dropped, rc=" << val;
        return;
    }
    endWaiting();
    if (m_texts.busyButton) {
        m_button->setText(QString::fromUtf8(m_texts.button));
    }
    repaint();
    m_main->hide();
    (val == 0 ? m_success : m_failure)->show();
}

void AccountFormDialog::register_timeout() {
    // Set before anything else, so any result arriving afterwards is dropped by on_register.
    m_timedOut = true;
    endWaiting();
    if (m_texts.busyButton) {
        m_button->setText(QString::fromUtf8(m_texts.button));
    }
    m_confirmationCaption->setText(QString::fromUtf8(m_texts.timedOut));
    m_confirmationCaption->show();
    // The form stays for a new attempt, which needs a new code; the button
    // comes back once the worker has returned.
    resetCodeButton();
    // Stays disabled while the worker returns; operationFinished turns it back on.
    m_button->setEnabled(!operationWorker().isRunning());
    repaint();
    // The worker is left to return by itself (the service call has its own
    // limit); its result is dropped.
    qDebug().noquote() << "AccountFormDialog::register_timeout | operation timed out, worker"
                       << (operationWorker().isRunning() ? "still running" : "ended");
}

void AccountFormDialog::resetCodeButton() {
    m_countdownTimer.stop();
    m_countdown = 60;
    m_codeButton->setText(QString::fromUtf8("获取验证码"));
    // Stays disabled while a code request is still out.
    m_codeButton->setEnabled(!m_codeWorker.isRunning());
}

void AccountFormDialog::on_pushButton_succ_clicked() { accept(); }

void AccountFormDialog::on_pushButton_fail_clicked() { clear(); }

void AccountFormDialog::clear() {
    m_main->show();
    m_phone->clear();
    m_code->clear();
    m_password->clear();
    m_confirmation->clear();
    m_codeButton->setText(QString::fromUtf8("获取验证码"));
    m_phoneError->hide();
    m_passwordError->hide();
    if (m_agreementError) m_agreementError->hide();
    m_codeError->hide();
    m_wait->stop();
    m_failure->hide();
    m_success->hide();
    m_timer.stop();
    // An operation still running can no longer answer this form.
    if (operationWorker().isRunning()) m_timedOut = true;
    // A countdown cut short by a result would leave the code button disabled for good.
    resetCodeButton();
    m_confirmationCaption->setText(QString::fromUtf8("确认密码"));
}
