/*
 * Builds the pinyin page's controls at fixed positions and registers them in two button groups.
 * Radio ids 11–12 and fuzzy ids 13–21 match the phonetic_habit choice and the fuzzy_syllables flag
 * row in the settings rules tables. groupChanged switches the scheme button and the initials box
 * between full and double pinyin. The scheme chooser dialog exists only after createChooser, and
 * its planChanged signal is written back through spPlanChanged.
 */
#include "pinyinpage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "dialog.h"
#include "settingsrules.h"

namespace {

// Index i of both arrays names and labels the i-th fuzzy box, which gets group id 13 + i, that is,
// flag position i of the fuzzy-syllable row.
const char* const kFuzzyNames[9] = {"checkBox_7",  "checkBox_8",  "checkBox_9",  "checkBox_10", "checkBox_11",
                                    "checkBox_12", "checkBox_13", "checkBox_14", "checkBox_17"};
const char* const kFuzzyTexts[9] = {"z=zh", "c=ch",   "s=sh",   "r=l",   "l=n",
                                    "f=h",  "an=ang", "en=eng", "in=ing"};

}  // namespace

PinyinPage::PinyinPage(AppConfiguration* config, QWidget* parent) : SettingsPage("widget_5", config, parent) {
    addTitle("label_26", "特殊习惯", 30, 20);
    m_full = addRadio("radioButton_6", "全拼", 50, 50);
    m_double = addRadio("radioButton_7", "双拼", 150, 50);
    m_scheme_button = addButton("pushButton_3", "双拼方案设定", 250, 48, 110);
    m_initials = addCheck("checkBox_6", "首字母简拼", 50, 85);
    addTitle("label_28", "模糊音", 30, 130);
    QList<QPair<int, QAbstractButton*>> fuzzy;
    for (int i = 0; i < 9; ++i) {
        m_fuzzy[i] = addCheck(kFuzzyNames[i], kFuzzyTexts[i], 50 + 110 * (i % 3), 160 + 30 * (i / 3), 100);
        fuzzy.append({13 + i, m_fuzzy[i]});
    }
    addGroup(true, {{11, m_full}, {12, m_double}});
    addGroup(false, fuzzy);
    QMetaObject::connectSlotsByName(this);
}

PinyinPage::~PinyinPage() { delete m_chooser; }

void PinyinPage::readSettings() {
    // Any value but "1", even an empty one, selects double pinyin and disables the initials box.
    if (text("phonetic/phonetic_habit") == "1") {
        m_full->setChecked(true);
        m_scheme_button->setEnabled(false);
    } else {
        m_double->setChecked(true);
        m_scheme_button->setEnabled(true);
        m_initials->setEnabled(false);
    }
    // Initials default to on: only an explicit "0" unticks the box.
    m_initials->setChecked(text("phonetic/full_phonetic_initials") != "0");
    const QString row = text("phonetic/fuzzy_syllables");
    for (int i = 0; i < 9; ++i) {
        m_fuzzy[i]->setChecked(prefcenter::flagAt(row, i));
    }
    m_scheme = text("phonetic/double_phonetic_plan").toInt();
    applyLook();
}

void PinyinPage::restoreDefaults() {
    m_full->setChecked(true);
    m_double->setChecked(false);
    m_scheme_button->setEnabled(false);
    m_initials->setChecked(false);
    for (QCheckBox* box : m_fuzzy) {
        box->setChecked(false);
    }
}

void PinyinPage::hideUnoffered() {
    m_initials->hide();
    // The fuzzy section takes the hidden row's place: no empty band under the habits.
    const int rowHeight = 40;
    // Only direct children of area() that lie strictly below the initials box move up; for
    // example, a widget at y 130 moves to 90.
    for (QWidget* below : area()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (below->y() > m_initials->y()) below->move(below->x(), below->y() - rowHeight);
    }
}

void PinyinPage::createChooser(QWidget* parent) {
    m_chooser = new Dialog(m_scheme, parent);
    m_chooser->hide();
    connect(m_chooser, &Dialog::planChanged, this, &PinyinPage::spPlanChanged);
}

void PinyinPage::spPlanChanged(const int& plan) {
    write("phonetic/double_phonetic_plan", QString::number(plan));
}

void PinyinPage::groupChanged(int id, bool checked) {
    // Unchecked notifications and fuzzy ids are ignored; the newly checked habit radio alone
    // decides which control is enabled.
    if (!checked || (id != 11 && id != 12)) {
        return;
    }
    m_scheme_button->setEnabled(id == 12);
    m_initials->setEnabled(id == 11);
}

void PinyinPage::on_checkBox_6_stateChanged(int state) {
    write("phonetic/full_phonetic_initials", state != 0 ? "1" : "0");
}

void PinyinPage::on_pushButton_3_clicked() {
    // Nothing opens before createChooser has run, and an already visible dialog is not executed
    // again.
    if (!m_chooser || m_chooser->isVisible()) {
        return;
    }
    m_chooser->setFixedSize(m_chooser->size());
    m_chooser->reset();
    m_chooser->exec();
}
