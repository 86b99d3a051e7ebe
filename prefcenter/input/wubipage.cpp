/*
 * Builds the Wubi settings page from titled rows of radio buttons and check boxes at fixed
 * positions, then loads and resets their states through the shared configuration. The constructor
 * must create every member widget before readSettings, restoreDefaults or hideUnoffered run,
 * because those methods touch the same pointers without null checks. addGroup pairs a number with
 * each widget. Its first argument is true for the two radio pairs and false for the pair of check
 * boxes.
 */
#include "wubipage.h"

#include <QCheckBox>
#include <QRadioButton>

WubiPage::WubiPage(AppConfiguration* config, QWidget* parent) : SettingsPage("widget_6", config, parent) {
    addTitle("label_29", "输入风格", 30, 20);
    m_pure = addRadio("radioButton_9", "纯五笔", 50, 50);
    m_withPinyin = addRadio("radioButton_8", "五笔拼音", 160, 50);
    addTitle("label_30", "特殊习惯", 30, 90);
    m_autoCommit = addCheck("checkBox_19", "四码唯一时自动上屏", 50, 120, 200);
    m_hint = addCheck("checkBox_20", "编码逐渐提示", 260, 120, 130);
    addTitle("label_31", "回车键功能", 30, 160);
    m_enterCommits = addRadio("radioButton_13", "上屏编码", 50, 190);
    m_enterClears = addRadio("radioButton_10", "清除编码", 160, 190);
    addGroup(true, {{24, m_withPinyin}, {25, m_pure}});
    addGroup(false, {{26, m_autoCommit}, {27, m_hint}});
    addGroup(true, {{28, m_enterCommits}, {29, m_enterClears}});
}

void WubiPage::readSettings() {
    (text("five_stroke/input_style") == "1" ? m_withPinyin : m_pure)->setChecked(true);
    m_autoCommit->setChecked(text("five_stroke/five_stroke_habit_decklink") == "1");
    m_hint->setChecked(text("five_stroke/five_stroke_habit_remind") == "1");
    (text("five_stroke/five_stroke_enter_function") == "1" ? m_enterCommits : m_enterClears)
        ->setChecked(true);
    applyLook();
}

void WubiPage::restoreDefaults() {
    // The defaults leave the input style radios as they are; only the habit boxes and the Enter
    // row change.
    m_autoCommit->setChecked(true);
    m_hint->setChecked(true);
    m_enterCommits->setChecked(true);
    m_enterClears->setChecked(false);
}

void WubiPage::hideUnoffered() {
    for (QWidget* w : std::initializer_list<QWidget*>{m_withPinyin, m_hint, m_enterCommits, m_enterClears}) {
        w->hide();
    }
    // The Enter row's title is looked up by the name given to addTitle, so the heading is hidden
    // together with its two radios.
    findChild<QWidget*>("label_31")->hide();
}
