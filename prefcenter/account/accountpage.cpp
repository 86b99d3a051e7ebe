/*
 * Builds the account page at fixed coordinates, with every widget identified by its object name,
 * and lays out the six sync choices from kChoices. readSettings fills the boxes from the
 * configuration map, then treats the nickname read from NimboConfig as the login state. The
 * enabled state of the buttons combines two flags. m_syncAllowed comes from the login state, and
 * m_busy follows AccountFlight's changed signal, so an operation in flight disables login, backup
 * and restore whatever the login state is.
 */
#include "accountpage.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>

#include "accountflight.h"
#include "appconfiguration.h"
#include "nimbo_config.h"
#include "settingsrules.h"

namespace {

// id goes to addGroup with its box, name is the checkbox's object name, text is its caption, and
// key is its entry in the configuration map.
struct Choice {
    int id;
    const char* name;
    const char* text;
    const char* key;
};

// The first three rows are the download keys and sit in the restore row. The last three are the
// upload keys and sit in the backup row.
const Choice kChoices[6] = {
    {35, "checkBox_16", "用户词", "user_info/download_data_userdict"},
    {36, "checkBox_18", "自定义短语", "user_info/download_data_defined"},
    {37, "checkBox_21", "输入法配置", "user_info/download_data_config"},
    {38, "checkBox_28", "用户词", "user_info/upload_data_userdict"},
    {39, "checkBox_29", "自定义短语", "user_info/upload_data_defined"},
    {40, "checkBox_30", "输入法配置", "user_info/upload_data_config"},
};

const char kStateLook[] = "QLabel{color: rgb(255, 85, 0);font:10pt;}";
const char kTimeLook[] = "QLabel{font:  9pt;color: #999999;}";
const char kFrameLook[] =
    "QLabel{border-width:1px;border-color:#bbbbbb;border-style:solid;border-radius:5px;}";

}  // namespace

AccountPage::AccountPage(AppConfiguration* config, QWidget* parent)
    : SettingsPage("widget_7", config, parent) {
    // The two framed labels are created before the controls they surround, so later siblings are
    // drawn over them.
    addLabel("label_41", QString(), 30, 40, 430, 70)->setStyleSheet(kFrameLook);
    addLabel("label_42", QString(), 30, 150, 430, 190)->setStyleSheet(kFrameLook);
    addTitle("label_33", "账号信息", 30, 15);
    addButton("pushButton_10", QString(), 45, 50, 50, 50)
        ->setStyleSheet("QPushButton{border-image:url(:/res/user.png);background:transparent;}");
    addLabel("label_35", "登录状态", 120, 55, 70);
    addLabel("label_36", "未登录", 200, 55, 100)->setStyleSheet(kStateLook);
    addLabel("label_37", "账  号  名", 120, 80, 70);
    addLabel("label_38", "无", 200, 80, 138)->setStyleSheet(kStateLook);
    addButton("pushButton_11", "点击登录", 340, 62, 80, 25);
    // Hidden until showFlight puts a running operation's name in it.
    QLabel* busy = addLabel("label_busy", QString(), 280, 89, 160, 16);
    busy->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    busy->setStyleSheet(kTimeLook);
    busy->hide();

    addTitle("label_34", "账号同步", 30, 125);
    addButton("pushButton_14", QString(), 45, 165, 50, 50)
        ->setStyleSheet("QPushButton{border-image:url(:/res/upload.png);background:transparent;}");
    addButton("pushButton_18", QString(), 45, 260, 50, 50)
        ->setStyleSheet("QPushButton{border-image:url(:/res/download.png);background:transparent;}");
    QList<QPair<int, QAbstractButton*>> members;
    for (int i = 0; i < 6; ++i) {
        // Each box's position is derived from its index. For example, i = 4 gives col 1, so x =
        // 220, and as a backup choice y = 165, beside the upload button.
        const bool backup = i >= 3;
        const int col = i % 3;
        m_boxes[i] = addCheck(kChoices[i].name, kChoices[i].text, 120 + col * 100, backup ? 165 : 260, 100);
        members.append({kChoices[i].id, m_boxes[i]});
    }
    addButton("pushButton_13", "备份到云端", 120, 195, 90, 22);
    addLabel("label_40", "无备份记录", 220, 196, 220)->setStyleSheet(kTimeLook);
    addButton("pushButton_12", "恢复至本地", 120, 290, 90, 22);
    addLabel("label_39", "无恢复记录", 220, 291, 220)->setStyleSheet(kTimeLook);
    addGroup(false, members);
    // The nickname comes from the service: plain text only.
    findChild<QLabel*>("label_38")->setTextFormat(Qt::PlainText);
    // This binds each on_<objectName>_clicked slot to the child with that name. Renaming a button
    // silently cuts it off from its slot.
    QMetaObject::connectSlotsByName(this);
    connect(&AccountFlight::instance(), &AccountFlight::changed, this, &AccountPage::showFlight);
    // An operation may already be running when the page is built, so the current state is applied
    // now rather than waiting for the next change.
    showFlight(AccountFlight::instance().current());
}

void AccountPage::readSettings() {
    for (int i = 0; i < 6; ++i) {
        m_boxes[i]->setChecked(prefcenter::readBool(m_config->m_configMap.value(kChoices[i].key)));
    }
    applyLook();
    readAccount();
}

void AccountPage::readAccount() {
    NimboConfig::initConfig();
    const QString nickname = QString::fromStdString(NimboConfig::getNickname());
    // With no nickname, only the sync controls are disabled; the state labels keep whatever text
    // they already show.
    if (nickname.isEmpty()) {
        enableSync(false);
        return;
    }
    findChild<QLabel*>("label_36")->setText("已登录");
    findChild<QLabel*>("label_38")->setText(nickname);
    findChild<QPushButton*>("pushButton_11")->setText("退出登录");
    showTimes();
}

void AccountPage::showTimes() {
    const QString upload = m_config->m_configMap.value("user_info/upload_last_time").toString();
    const QString download = m_config->m_configMap.value("user_info/download_last_time").toString();
    // An empty stored time falls back to the "no record" text. Otherwise the stored string is
    // shown unchanged.
    findChild<QLabel*>("label_40")
        ->setText(upload.isEmpty() ? "无备份记录" : QString("最新备份: %1").arg(upload));
    findChild<QLabel*>("label_39")
        ->setText(download.isEmpty() ? "无恢复记录" : QString("最新恢复: %1").arg(download));
}

void AccountPage::enableSync(bool enabled) {
    for (QCheckBox* box : m_boxes) {
        box->setEnabled(enabled);
    }
    // Kept so that applyEnabled, when called from showFlight, does not re-enable backup and
    // restore while nobody is logged in.
    m_syncAllowed = enabled;
    applyEnabled();
}

void AccountPage::applyEnabled() {
    // Login and logout depend only on the flight, so logging out stays possible whenever no
    // operation runs.
    findChild<QPushButton*>("pushButton_11")->setEnabled(!m_busy);
    findChild<QPushButton*>("pushButton_12")->setEnabled(m_syncAllowed && !m_busy);
    findChild<QPushButton*>("pushButton_13")->setEnabled(m_syncAllowed && !m_busy);
}

void AccountPage::showFlight(int op) {
    // Any operation other than None counts as busy.
    m_busy = op != AccountFlight::None;
    QLabel* line = findChild<QLabel*>("label_busy");
    if (m_busy) {
        line->setText(AccountFlight::busyText(AccountFlight::Operation(op)));
        line->show();
    } else {
        line->hide();
    }
    applyEnabled();
}

void AccountPage::showLoggedIn(const QString& nickname) {
    showTimes();
    findChild<QLabel*>("label_36")->setText("已登录");
    findChild<QLabel*>("label_38")->setText(nickname);
    findChild<QPushButton*>("pushButton_11")->setText("退出登录");
    enableSync(true);
}

void AccountPage::showLoggedOut() {
    findChild<QLabel*>("label_36")->setText("未登录");
    findChild<QLabel*>("label_38")->setText("无");
    findChild<QPushButton*>("pushButton_11")->setText("点击登录");
    findChild<QLabel*>("label_40")->setText("无备份记录");
    findChild<QLabel*>("label_39")->setText("无恢复记录");
    enableSync(false);
}

// Only the boxes are checked. The configuration is not written here, and the enabled state is left
// unchanged.
void AccountPage::restoreDefaults() {
    for (QCheckBox* box : m_boxes) {
        box->setChecked(true);
    }
}

void AccountPage::on_pushButton_11_clicked() {
    if (m_busy) {
        return;  // reached directly (the button is disabled meanwhile)
    }
    // The choice follows the button text set by readAccount, showLoggedIn and showLoggedOut. Those
    // texts must stay identical to this literal, or logout would emit loginRequested.
    if (findChild<QPushButton*>("pushButton_11")->text() == "点击登录") {
        emit loginRequested();
    } else {
        emit logoutRequested();
    }
}

void AccountPage::on_pushButton_12_clicked() {
    // This guards the case where the slot is invoked directly while the disabled button would not
    // fire.
    if (!m_busy) emit restoreRequested();
}

void AccountPage::on_pushButton_13_clicked() {
    if (!m_busy) emit backupRequested();
}
