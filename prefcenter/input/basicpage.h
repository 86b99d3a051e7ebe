// Page 0, "基本设置": status bar, candidate count, input mode, exclusive mode,
// and the buttons of the conflict editor and the input-method manager.
#pragma once

#include "settingspage.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

class BasicPage : public SettingsPage {
    Q_OBJECT

public:
    BasicPage(AppConfiguration* config, QWidget* parent);

    void readSettings() override;
    void restoreDefaults() override;
    void hideUnoffered() override;

signals:
    void managerRequested();
    void conflictEditorRequested();

private slots:
    void on_checkBox_stateChanged(int state);
    void on_comboBox_2_currentTextChanged(const QString& text);
    void on_checkBox_15_stateChanged(int state);
    void on_pushButton_clicked();
    void on_pushButton_6_clicked();

private:
    QCheckBox* m_statusBar;
    QComboBox* m_count;
    QRadioButton* m_pinyin;
    QRadioButton* m_wubi;
    QCheckBox* m_exclusive;
};
