/*
 * Builds the basic page's controls at fixed positions, fills them from the cached keys and writes
 * each change back at once through slots bound by object name. The two radio buttons form
 * exclusive group ids 1 and 2, whose writes go through the shared group handler instead. The
 * manager and conflict-editor buttons only emit signals for the window to act on.
 */
#include "basicpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "settingsrules.h"

BasicPage::BasicPage(AppConfiguration* config, QWidget* parent) : SettingsPage("widget", config, parent) {
    addTitle("label_15", "默认设置", 30, 20);
    m_statusBar = addCheck("checkBox", "隐藏状态栏", 50, 55);
    addLabel("label_16", "候选词个数", 50, 90, 85);
    // It is styled here because applyLook's combo list does not name comboBox_2.
    m_count = new QComboBox(this);
    m_count->setObjectName("comboBox_2");
    m_count->setGeometry(140, 88, 60, 24);
    m_count->addItems({"3", "4", "5", "6", "7", "8", "9"});
    m_count->setStyleSheet("QComboBox{font:10pt;color:#333333;}");
    addLabel("label", "输入方式", 50, 125, 85);
    m_pinyin = addRadio("radioButton_11", "拼音", 140, 125);
    m_wubi = addRadio("radioButton_12", " 五笔", 230, 125);
    m_exclusive = addCheck("checkBox_15", "独占模式 ", 50, 160, 90);
    QPushButton* cike = addButton("pushButton_cike", QString(), 142, 163, 15, 15);
    cike->setStyleSheet("QPushButton{border-image:url(:/res/cike.png);background:transparent;}");
    addButton("pushButton_6", "独占设置", 175, 158, 80);
    const QString tip = QStringList{tr("为了给用户带来更好的体验，"), tr("该模式下将关闭有可能引起冲突的"),
                                    tr("第三方输入法软件,若取消勾选，"), tr("需注销后方可生效")}
                            .join("<br>");
    m_exclusive->setToolTip(tip);
    cike->setToolTip(tip);
    addTitle("label_17", "输入法管理", 30, 210);
    addButton("pushButton", "打开输入法管理器", 50, 245, 140);
    addButton("pushButton_7", "操作演示", 210, 245, 90);

    addGroup(true, {{1, m_pinyin}, {2, m_wubi}});
    // Binds the on_<name>_<signal> slots below to the children just created, so each object name
    // here must match its slot's name.
    QMetaObject::connectSlotsByName(this);
}

void BasicPage::readSettings() {
    m_statusBar->setChecked(prefcenter::statusBarBoxChecked(text("common/status_bar_display")));
    const int count = prefcenter::candidateCountIndex(text("common/preliminary_word_num"));
    // A value that candidateCountIndex cannot place gives a negative index and leaves the combo
    // box as it was.
    if (count >= 0) {
        m_count->setCurrentIndex(count);
    }
    // Only "1" selects pinyin; any other value, an empty one included, selects wubi.
    if (text("common/input_mode") == "1") {
        m_pinyin->setChecked(true);
    } else {
        m_wubi->setChecked(true);
    }
    m_exclusive->setChecked(text("common/oneself_mode") == "1");
    applyLook();
}

void BasicPage::restoreDefaults() {
    m_statusBar->setChecked(false);
    m_count->setCurrentText("5");
    m_pinyin->setChecked(true);
    m_wubi->setChecked(false);
    m_exclusive->setChecked(false);
}

void BasicPage::hideUnoffered() { findChild<QPushButton*>("pushButton_7")->hide(); }

void BasicPage::on_checkBox_stateChanged(int state) {
    // The box hides the status bar while the key stores whether it is displayed, so the value is
    // inverted: checked stores "0" and unchecked stores "1".
    write("common/status_bar_display", state == Qt::Unchecked ? "1" : "0");
}

void BasicPage::on_comboBox_2_currentTextChanged(const QString& value) {
    write("common/preliminary_word_num", value);
}

void BasicPage::on_checkBox_15_stateChanged(int state) {
    write("common/oneself_mode", state == Qt::Checked ? "1" : "0");
}

void BasicPage::on_pushButton_clicked() { emit managerRequested(); }

void BasicPage::on_pushButton_6_clicked() { emit conflictEditorRequested(); }
