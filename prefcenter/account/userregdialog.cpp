/*
 * Builds the registration form on AccountFormDialog with the shared register texts. It adds an
 * agreement check box and a rich-text sentence whose links open in the desktop's handler. The
 * worker's register results reach the base class's on_register queued on the GUI thread, and
 * agreed() reports the box's state to the base class.
 */
#include "userregdialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "agreementlinks.h"

namespace {

const AccountFormDialog::Texts kRegisterTexts = {
    "UserRegDialog", "注册账号", "密码",     "注       册", "注册中", "注册成功", "10pt",
    "10pt",          "注册失败", "重新注册", "注册超时",    0,        true};

}  // namespace

UserRegDialog::UserRegDialog(QWidget* parent) : AccountFormDialog(kRegisterTexts, parent) {
    m_agreement = new QCheckBox(mainPage());
    m_agreement->setObjectName("checkBox");
    m_agreement->setGeometry(90, 240, 81, 20);
    auto* sentence = new QLabel(mainPage());
    sentence->setObjectName("label_6");
    sentence->setGeometry(110, 240, 271, 20);
    sentence->setStyleSheet("QLabel{font:  9pt;}");
    sentence->setTextFormat(Qt::RichText);
    sentence->setText(prefcenter::agreementSentence());
    sentence->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link is parsed in strict mode, so a malformed one yields an invalid URL.
    connect(sentence, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode)); });
    // The sentence lies over the box's free width: the box stays clickable.
    m_agreement->raise();
    // Queued because RegThread emits from its own thread; on_register runs on the GUI thread.
    connect(&m_worker, &RegThread::invoke_register, this, &AccountFormDialog::on_register,
            Qt::QueuedConnection);
    attachOperationWorker();
}

UserRegDialog::~UserRegDialog() = default;

bool UserRegDialog::agreed() const { return m_agreement->isChecked(); }
