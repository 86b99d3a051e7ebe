/*
 * Turns the account page's check boxes into a list of resource kinds, asks the user to confirm,
 * then hands the kinds to the reused transfer dialog and blocks until its box closes. Nothing
 * starts while AccountFlight reports another account operation busy. After a restore whose box
 * closed with result 1, the store re-reads its file and the two signals go out. Separately, the
 * dialog's upload_result, connected once in the constructor, stamps each success into a label and
 * a config key.
 */
#include "accountsync.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "accountflight.h"
#include "appconfiguration.h"
#include "suredialog.h"

AccountSync::AccountSync(AppConfiguration* config, QWidget* page, QObject* parent)
    : QObject(parent), m_config(config), m_page(page) {
    // Connected once here, so every transfer through m_dialog, from either button, reaches the
    // stamp slot.
    connect(&m_dialog, &UserUploadDialog::upload_result, this, &AccountSync::notify_upload_result);
}

// The order is fixed whatever the arguments: (true, false, true) gives {RES_USER_DICT,
// RES_USER_CONFIGURATION}; all false gives an empty list, which confirm treats as nothing chosen.
std::vector<ZqAccountResourceType> AccountSync::chosenKinds(bool userDict, bool customPhrases,
                                                            bool settings) {
    std::vector<ZqAccountResourceType> kinds;
    if (userDict) kinds.push_back(RES_USER_DICT);
    if (customPhrases) kinds.push_back(RES_USER_CUSTOM);
    if (settings) kinds.push_back(RES_USER_CONFIGURATION);
    return kinds;
}

bool AccountSync::boxTicked(const char* name) const {
    // A missing page, or no box of that object name, counts as unticked, so that kind is simply
    // left out.
    const QCheckBox* box = m_page ? m_page->findChild<QCheckBox*>(name) : nullptr;
    return box && box->isChecked();
}

bool AccountSync::backup() {
    return backup(chosenKinds(boxTicked("checkBox_28"), boxTicked("checkBox_29"), boxTicked("checkBox_30")));
}

bool AccountSync::restore() {
    return restore(chosenKinds(boxTicked("checkBox_16"), boxTicked("checkBox_18"), boxTicked("checkBox_21")));
}

// With no kind chosen, only the prompt to choose is shown and false is returned whatever the user
// clicks; otherwise true only when the box's exec returns 1.
bool AccountSync::confirm(bool backup, bool anyKind) {
    SureDialog sure(m_page ? m_page->window() : nullptr);
    sure.setTitleString(tr("账户同步"));
    if (!anyKind) {
        sure.setContentString(backup ? tr("请选择您需要备份的用户数据") : tr("请选择您需要恢复的用户数据"));
        sure.exec();
        return false;
    }
    QStringList lines;
    if (backup) {
        lines << tr("您正在执行备份操作，备份后您的云") << tr("端数据将被本地覆盖，为避免数据丢")
              << tr("失，请确认是否继续？");
        sure.setLeftButtonString(tr("确认备份"));
        sure.setRightButtonString(tr("取消备份"));
    } else {
        lines << tr("您正在执行恢复操作，恢复后您的本") << tr("地数据将被本地覆盖，为避免数据丢")
              << tr("失，请确认是否继续？");
        sure.setLeftButtonString(tr("确认恢复"));
        sure.setRightButtonString(tr("取消恢复"));
    }
    sure.setContentString(lines.join("<br>"));
    return sure.exec() == 1;
}

bool AccountSync::backup(std::vector<ZqAccountResourceType> kinds) {
    // The busy check comes first, so no question is asked while another account operation runs.
    if (AccountFlight::instance().busy() || !confirm(true, !kinds.empty())) return false;
    // When the dialog does not start the transfer, no box is shown and nothing ran.
    if (!m_dialog.upload(kinds)) return false;
    runBox();
    // True means the transfer ran and its box closed, not that it succeeded; success shows only
    // through notify_upload_result.
    return true;
}

bool AccountSync::restore(std::vector<ZqAccountResourceType> kinds) {
    if (AccountFlight::instance().busy() || !confirm(false, !kinds.empty())) return false;
    if (!m_dialog.download(kinds)) return false;
    // Any result other than 1 skips the reload but still reports that the restore ran.
    if (runBox() != 1) return true;
    // Whatever the outcome: a failed restore may still have replaced some files.
    m_config->reload();
    // The store was reloaded first, so receivers of both signals see the restored file.
    emit cloudDictsResyncRequested();
    emit settingsReloaded();
    return true;
}

int AccountSync::runBox() {
    const int result = m_dialog.exec();
    // The moment it left the screen, for whoever measures how soon it goes while a transfer runs.
    qDebug().noquote() << "AccountSync | the transfer box closed";
    return result;
}

QString AccountSync::stampNow() { return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"); }

// Failures change nothing. A mode equal to UploadThread::Backup selects label_40 and
// upload_last_time; any other mode selects label_39 and download_last_time. The same stamp goes to
// both, so the label and the key agree.
void AccountSync::notify_upload_result(int mode, bool ok) {
    if (!ok) return;
    const QString now = stampNow();
    const bool backup = mode == UploadThread::Backup;
    if (QLabel* label = m_page ? m_page->findChild<QLabel*>(backup ? "label_40" : "label_39") : nullptr) {
        label->setText((backup ? tr("最新备份: %1") : tr("最新恢复: %1")).arg(now));
    }
    m_config->writeConfigurationByNode(backup ? "user_info/upload_last_time" : "user_info/download_last_time",
                                       now);
}
