/*
 * Gives every settings page its shared plumbing. Controls are built at fixed geometry on the
 * page's area, and exclusive or free button groups are registered so that connectGroups can route
 * their toggles to one writer. Reads and writes go straight to the configuration store's key cache
 * and writer. A group toggle first asks groupWrite for what to store, then lets the page react in
 * groupChanged. applyLook restyles the controls by type and by fixed name lists.
 */
#include "settingspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "appconfiguration.h"
#include "settingsrules.h"

namespace {

// applyLook hands out these looks by object name, and a name missing from a page is skipped, so
// one set of lists serves every page.
const char kCheckLook[] =
    "QCheckBox{font:10pt;color:#333333;border:none;}\nQCheckBox:disabled{color:#DDDDDD;}";
const char kRadioLook[] = "QRadioButton{font:10pt;color:#333333;border:none;}";
const char kTitleLook[] = "QLabel{font: 11pt 'Noto Sans CJK TC Bold';color:#333333;}";
const char kPlainLabelLook[] = "QLabel{font:10pt;color:#333333;}";
const char kButtonLook[] =
    "QPushButton{font:10pt;color:#333333;border:1px solid #909090;border-radius:5px;}\n"
    "QPushButton:hover{color:#1987F6;}\nQPushButton:pressed{color:#1987F6;}\n"
    "QPushButton:disabled{color:#DDDDDD;border-color:#DDDDDD;}";
const char kComboLook[] = "QComboBox{font:10pt;color:#333333;}";

const char* const kTitles[] = {"label_15", "label_17", "label_19", "label_20", "label_32", "label_21",
                               "label_22", "label_27", "label_23", "label_25", "label_26", "label_28",
                               "label_29", "label_30", "label_31", "label_33", "label_34"};
const char* const kPlainLabels[] = {"label", "label_16", "label_24", "label_35", "label_37"};
const char* const kButtons[] = {"pushButton",    "pushButton_6",  "pushButton_7", "pushButton_2",
                                "pushButton_5",  "pushButton_19", "pushButton_3", "pushButton_11",
                                "pushButton_12", "pushButton_13"};
const char* const kShortcutBoxes[] = {"comboBox_3", "comboBox_4", "comboBox_5", "comboBox_6", "comboBox_7"};

}  // namespace

// m_area starts as the page itself, so the builders put controls directly on the page until
// setArea names another parent.
SettingsPage::SettingsPage(const QString& objectName, AppConfiguration* config, QWidget* parent)
    : QWidget(parent), m_config(config), m_area(this) {
    setObjectName(objectName);
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::connectGroups() {
    // idToggled fires for the button turning off as well as the one turning on, so switching an
    // exclusive group reaches inputStyleChanged twice, for example (1, false) and (2, true).
    for (QButtonGroup* group : m_groups) {
        connect(group, &QButtonGroup::idToggled, this, &SettingsPage::inputStyleChanged);
    }
}

void SettingsPage::inputStyleChanged(int id, bool checked) {
    // groupWrite decides from the id, its new state and the cached keys whether anything is
    // stored. An empty result skips the write, yet groupChanged still runs for every toggle.
    const std::optional<prefcenter::KeyWrite> change =
        prefcenter::groupWrite(id, checked, m_config->m_configMap);
    if (change) {
        write(change->key, change->value);
    }
    groupChanged(id, checked);
}

QButtonGroup* SettingsPage::addGroup(bool exclusive, const QList<QPair<int, QAbstractButton*>>& members) {
    // The groups have no parent; the page deletes them.
    auto* group = new QButtonGroup(nullptr);
    group->setParent(this);
    for (const auto& m : members) {
        // Each button's id is the first member of its pair, and these ids are what groupWrite and
        // groupChanged receive.
        group->addButton(m.second, m.first);
    }
    group->setExclusive(exclusive);
    m_groups.append(group);
    return group;
}

void SettingsPage::write(const QString& key, const QVariant& value) {
    m_config->writeConfigurationByNode(key, value);
}

// A key missing from the cache gives an empty QVariant, so the result is an empty string rather
// than an error.
QString SettingsPage::text(const QString& key) const { return m_config->m_configMap.value(key).toString(); }

QLabel* SettingsPage::addTitle(const char* name, const QString& text, int x, int y) {
    return addLabel(name, text, x, y, 150, 20);
}

QLabel* SettingsPage::addLabel(const char* name, const QString& text, int x, int y, int w, int h) {
    auto* label = new QLabel(text, m_area);
    label->setObjectName(name);
    label->setGeometry(x, y, w, h);
    return label;
}

QCheckBox* SettingsPage::addCheck(const char* name, const QString& text, int x, int y, int w) {
    auto* box = new QCheckBox(text, m_area);
    box->setObjectName(name);
    box->setGeometry(x, y, w, 20);
    return box;
}

QRadioButton* SettingsPage::addRadio(const char* name, const QString& text, int x, int y, int w) {
    auto* radio = new QRadioButton(text, m_area);
    radio->setObjectName(name);
    radio->setGeometry(x, y, w, 20);
    return radio;
}

QPushButton* SettingsPage::addButton(const char* name, const QString& text, int x, int y, int w, int h) {
    auto* button = new QPushButton(text, m_area);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void SettingsPage::applyLook() {
    // findChildren searches the whole subtree, so controls on a separate area are restyled too.
    // The check and radio looks apply to every such control whatever its name.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        box->setStyleSheet(kCheckLook);
    }
    for (QRadioButton* radio : findChildren<QRadioButton*>()) {
        radio->setStyleSheet(kRadioLook);
    }
    for (const char* name : kTitles) {
        if (QLabel* label = findChild<QLabel*>(name)) label->setStyleSheet(kTitleLook);
    }
    for (const char* name : kPlainLabels) {
        if (QLabel* label = findChild<QLabel*>(name)) label->setStyleSheet(kPlainLabelLook);
    }
    for (const char* name : kButtons) {
        if (QPushButton* button = findChild<QPushButton*>(name)) button->setStyleSheet(kButtonLook);
    }
    for (const char* name : kShortcutBoxes) {
        if (QComboBox* box = findChild<QComboBox*>(name)) box->setStyleSheet(kComboLook);
    }
}
