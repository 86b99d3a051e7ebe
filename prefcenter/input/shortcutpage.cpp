/*
 * Builds the shortcut page: three page-turning boxes, five rows that each pair an enable switch
 * with a Ctrl+Shift letter box, a warning label and a fixed-key button, and a Chinese/English
 * switch block. Ids 3–5, 6–8 and 30–34 match the choice, flag-row and switch tables of the
 * settings rules. The boxes connect their text signal only in setIndex, so letters set before
 * bindShortcutBoxes are neither checked nor written.
 */
#include "shortcutpage.h"

#include <DLabel>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "appconfiguration.h"
#include "settingsrules.h"
#include "shortcutcombobox.h"
#include "shortcutrules.h"

namespace {

struct Row {
    const char* switchName;
    const char* switchText;
    const char* caption;
    const char* box;
    const char* warning;
    const char* button;
    const char* buttonText;
};

// Row i names the widgets of box i, and shortcutrules uses the same index for that box's keys, so
// both tables must stay in the same order.
const Row kRows[prefcenter::kShortcutCount] = {
    {"checkBox_22", "语音输入", "label_43", "comboBox_3", "label_10", "pushButton_8", "Ctrl+Alt+Z"},
    {"checkBox_23", "拼音五笔切换", "label_44", "comboBox_4", "label_11", "pushButton_9", "Ctrl+Alt+X"},
    {"checkBox_24", "中英文标点切换", "label_45", "comboBox_5", "label_12", "pushButton_15", "Ctrl+Alt+C"},
    {"checkBox_25", "简繁体切换", "label_46", "comboBox_6", "label_13", "pushButton_16", "Ctrl+Alt+M"},
    {"checkBox_26", "全半角切换", "label_47", "comboBox_7", "label_14", "pushButton_17", "Ctrl+Alt+N"},
};

}  // namespace

ShortcutPage::ShortcutPage(AppConfiguration* config, QWidget* parent)
    : SettingsPage("widget_3", config, parent) {
    addTitle("label_22", "翻页按键", 30, 20);
    m_pageKeys[0] = addCheck("checkBox_3", "逗号句号", 50, 50, 100);
    m_pageKeys[1] = addCheck("checkBox_4", "减号等号", 160, 50, 100);
    m_pageKeys[2] = addCheck("checkBox_5", "左右方括号", 270, 50, 110);

    addTitle("label_27", "其他快捷键", 30, 90);
    for (int i = 0; i < prefcenter::kShortcutCount; ++i) {
        const Row& row = kRows[i];
        // Rows are 40 px apart, so row 2 sits at y 205.
        const int y = 125 + 40 * i;
        m_switches[i] = addCheck(row.switchName, row.switchText, 50, y, 125);
        addLabel(row.caption, "Ctrl + Shift +", 176, y, 98)
            ->setStyleSheet("QLabel{font:10pt;color:#333333;}");
        m_boxes[i] = new ShortcutComboBox(this);
        m_boxes[i]->setObjectName(row.box);
        m_boxes[i]->setGeometry(275, y - 2, 60, 24);
        for (char c = 'A'; c <= 'Z'; ++c) {
            m_boxes[i]->addItem(QString(QChar(c)));
        }
        m_warnings[i] = new Dtk::Widget::DLabel("与其他键冲突", this);
        m_warnings[i]->setObjectName(row.warning);
        m_warnings[i]->setGeometry(345, y, 100, 20);
        m_warnings[i]->setStyleSheet("QLabel{font:9pt; color: rgb(255, 38, 38);}");
        m_warnings[i]->hide();
        addButton(row.button, row.buttonText, 180, y - 2, 100);
    }

    // Not offered: hidden at construction, still read and restored.
    addTitle("label_21", "中英文切换", 30, 330);
    m_none = addRadio("radioButton_3", "无", 50, 355, 60);
    m_shift = addRadio("radioButton", "Shift", 120, 355, 70);
    m_ctrl = addRadio("radioButton_2", "Ctrl", 200, 355, 70);
    m_keepText = addCheck("checkBox_2", "切换英文状态时，保留输入窗口中已经存在的字符并上屏", 50, 380, 420);

    // Ids minus 3 give the stored values, so Shift stores "1", Ctrl "2" and "无" "0", which matches
    // what readSettings expects.
    addGroup(true, {{4, m_shift}, {5, m_ctrl}, {3, m_none}});
    addGroup(false, {{6, m_pageKeys[0]}, {7, m_pageKeys[1]}, {8, m_pageKeys[2]}});
    addGroup(false, {{30, m_switches[0]},
                     {31, m_switches[1]},
                     {32, m_switches[2]},
                     {33, m_switches[3]},
                     {34, m_switches[4]}});
    QMetaObject::connectSlotsByName(this);
}

void ShortcutPage::readSettings() {
    const QString exchange = text("shortcut/chinese_english_exchange");
    // Anything other than "1" or "2", including empty, shows "无".
    if (exchange == "1") {
        m_shift->setChecked(true);
    } else if (exchange == "2") {
        m_ctrl->setChecked(true);
    } else {
        m_none->setChecked(true);
    }
    m_keepText->setChecked(text("shortcut/exchange_handle") == "1");
    const QString row = text("shortcut/page_turning_shortcut");
    for (int i = 0; i < 3; ++i) {
        m_pageKeys[i]->setChecked(prefcenter::flagAt(row, i));
    }
    for (int i = 0; i < prefcenter::kShortcutCount; ++i) {
        // The switch is read as a QVariant from the config map so readBool can accept both the
        // boolean and the text form; a missing key reads false.
        const bool on = prefcenter::readBool(m_config->m_configMap.value(prefcenter::shortcutSwitchKey(i)));
        m_switches[i]->setChecked(on);
        // Here a box is only disabled; enabling happens in groupChanged when its switch is ticked.
        if (!on) {
            m_boxes[i]->setEnabled(false);
        }
        const QString letter = prefcenter::shortcutLetter(text(prefcenter::shortcutKey(i)));
        // A value that is not made of three '+' pieces gives a null letter, and the box then keeps
        // its current text.
        if (!letter.isNull()) {
            m_boxes[i]->setCurrentText(letter);
        }
    }
    applyLook();
}

void ShortcutPage::restoreDefaults() {
    m_shift->setChecked(true);
    m_ctrl->setChecked(false);
    m_none->setChecked(false);
    m_keepText->setChecked(true);
    for (QCheckBox* box : m_pageKeys) {
        box->setChecked(true);
    }
    for (int i = 0; i < prefcenter::kShortcutCount; ++i) {
        m_switches[i]->setChecked(true);
        // defaultValue writes the letter even when another box holds it, without a conflict check.
        m_boxes[i]->defaultValue(prefcenter::shortcutDefaultLetter(i));
    }
}

void ShortcutPage::hideUnoffered() {
    for (const char* name : {"label_21", "radioButton", "radioButton_2", "radioButton_3", "checkBox_2"}) {
        findChild<QWidget*>(name)->hide();
    }
    for (const Row& row : kRows) {
        findChild<QPushButton*>(row.button)->hide();
    }
}

void ShortcutPage::bindShortcutBoxes() {
    for (int i = 0; i < prefcenter::kShortcutCount; ++i) {
        m_boxes[i]->setIndex(i, m_warnings[i], m_config);
    }
}

void ShortcutPage::groupChanged(int id, bool checked) {
    // Only switch ids 30–34 map to a box; every other id gives -1 and changes nothing.
    const int box = prefcenter::shortcutBoxOfSwitch(id);
    if (box >= 0) {
        m_boxes[box]->setEnabled(checked);
    }
}

void ShortcutPage::on_checkBox_2_stateChanged(int state) {
    write("shortcut/exchange_handle", state != 0 ? "1" : "0");
}
