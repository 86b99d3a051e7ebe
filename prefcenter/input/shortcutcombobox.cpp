/*
 * A letter combo box that checks each text change against the letters all boxes last accepted,
 * which are held in the shared static g_shortcut_value. An accepted letter updates that map and is
 * written through AppConfiguration. A conflicting letter shows the warning label and starts a
 * one-second single-shot timer, whose timeout puts back the last accepted letter. Checking only
 * begins once setIndex has connected the text signal.
 */
#include "shortcutcombobox.h"

#include "appconfiguration.h"
#include "shortcutrules.h"

QMap<int, QString> ShortcutComboBox::g_shortcut_value;

ShortcutComboBox::ShortcutComboBox(QWidget* parent) : QComboBox(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ShortcutComboBox::restore, Qt::DirectConnection);
}

ShortcutComboBox::~ShortcutComboBox() = default;

void ShortcutComboBox::setIndex(int index, Dtk::Widget::DLabel* label, AppConfiguration* config) {
    m_index = index;
    m_label = label;
    m_config = config;
    if (m_label) {
        m_label->hide();
    }
    connect(this, &QComboBox::currentTextChanged, this, &ShortcutComboBox::textChanged);
    // Seeding only when absent keeps a letter already accepted for this index, and the seed is
    // what later conflict checks compare against.
    if (!g_shortcut_value.contains(index)) {
        g_shortcut_value.insert(index, currentText());
    }
    m_key = prefcenter::shortcutKey(index);
}

void ShortcutComboBox::textChanged(const QString&) {
    if (m_label) {
        m_label->hide();
    }
    m_timer.stop();
    forbidden();
}

void ShortcutComboBox::forbidden() {
    const QString text = currentText();
    const prefcenter::ShortcutCheck check = prefcenter::checkShortcut(g_shortcut_value, m_index, text);
    switch (check.kind) {
        case prefcenter::ShortcutCheck::Accept:
            g_shortcut_value.insert(m_index, text);
            if (m_config) {
                m_config->writeConfigurationByNode(m_key, prefcenter::shortcutValue(text));
            }
            break;
        case prefcenter::ShortcutCheck::Conflict:
            if (m_label) {
                m_label->show();
            }
            m_timer.start();
            break;
        case prefcenter::ShortcutCheck::Unchanged:
            break;
    }
}

void ShortcutComboBox::restore() {
    if (m_label) {
        m_label->hide();
    }
    // Setting the old letter emits currentTextChanged again, and checkShortcut then normally finds
    // the box's own letter and reports Unchanged.
    setCurrentText(g_shortcut_value.value(m_index));
}

void ShortcutComboBox::defaultValue(QString letter) {
    setCurrentText(letter);
    g_shortcut_value.insert(m_index, letter);
    if (m_config) {
        m_config->writeConfigurationByNode(m_key, prefcenter::shortcutValue(letter));
    }
}
