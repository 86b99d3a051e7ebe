/*
 * Builds the speech page with a recording-style radio pair, a hint label and a ten-entry language
 * list, then maps stored values onto them. Radio ids 9 and 10 drive the hint text through
 * groupChanged, and each change of the language index is stored as index + 1.
 */
#include "speechpage.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QRadioButton>

#include "settingsrules.h"

SpeechPage::SpeechPage(AppConfiguration* config, QWidget* parent) : SettingsPage("widget_4", config, parent) {
    addTitle("label_23", "语音环境", 30, 20);
    m_continuous = addRadio("radioButton_4", "连续录音", 50, 50);
    m_hold = addRadio("radioButton_5", "按住说话", 160, 50);
    m_hint = addLabel("label_24", QString(), 50, 80, 400);
    addTitle("label_25", "语种选择", 30, 120);
    m_language = new QComboBox(this);
    m_language->setObjectName("comboBox");
    m_language->setGeometry(50, 150, 160, 26);
    m_language->setStyleSheet("QComboBox{font:10pt;color:#333333;}");
    // Entry order is the stored number minus one, and speechLanguageIndex accepts exactly these
    // ten positions.
    m_language->addItems({"普通话（中）", "粤语（粤）", "英文（英）", "四川话", "河南话", "东北话", "天津话",
                          "长沙话", "武汉话", "合肥话"});
    addGroup(true, {{9, m_continuous}, {10, m_hold}});
    QMetaObject::connectSlotsByName(this);
}

void SpeechPage::showHint(bool continuous) {
    m_hint->setText(
        tr("<font color = #FF0000 >%1</font>").arg("*") +
        tr("<font color = #999999>%1</font>")
            .arg(continuous ? " 连续录音:点击鼠标开始识别" : " 按住说话:按住鼠标开始说话,松开即识别"));
}

void SpeechPage::readSettings() {
    const bool continuous = text("speech/speech_operate_style") == "1";
    (continuous ? m_continuous : m_hold)->setChecked(true);
    showHint(continuous);
    const QString stored = text("speech/speech_language");
    const int index = prefcenter::speechLanguageIndex(stored);
    if (index >= 0) {
        m_language->setCurrentIndex(index);
    } else {
        // The module has no language for such a value: show and store Mandarin.
        qWarning().noquote() << "SpeechPage::readSettings | speech language" << stored
                             << "is not 1..10, Mandarin (1) is used";
        m_language->setCurrentIndex(0);
        // Moving the list to index 0 may already have stored "1" through
        // on_comboBox_currentIndexChanged, which writes index + 1.
        if (text("speech/speech_language") != "1") {
            write("speech/speech_language", "1");
        }
    }
    applyLook();
}

void SpeechPage::restoreDefaults() {
    m_continuous->setChecked(true);
    m_hold->setChecked(false);
    showHint(true);
    m_language->setCurrentIndex(0);
}

void SpeechPage::hideUnoffered() {
    for (const char* name : {"label_23", "radioButton_4", "radioButton_5", "label_24"}) {
        findChild<QWidget*>(name)->hide();
    }
    // The language title and list move into the places of the hidden style title and first radio,
    // which closes the gap above them.
    findChild<QLabel*>("label_25")->move(findChild<QLabel*>("label_23")->pos());
    m_language->move(m_continuous->pos());
}

void SpeechPage::groupChanged(int id, bool checked) {
    // Only the newly checked radio updates the hint; id 9 means continuous recording.
    if (checked && (id == 9 || id == 10)) {
        showHint(id == 9);
    }
}

void SpeechPage::on_comboBox_currentIndexChanged(int index) {
    // Example: index 2, English, stores "3".
    write("speech/speech_language", QString::number(index + 1));
}
