// Page 3, "语音设置": the recognition language (the recording style is hidden).
#pragma once

#include "settingspage.h"

class QComboBox;
class QLabel;
class QRadioButton;

// Speech settings page; connectSlotsByName links its private slot to the combo box named
// "comboBox".
class SpeechPage : public SettingsPage {
    Q_OBJECT

public:
    SpeechPage(AppConfiguration* config, QWidget* parent);

    void readSettings() override;
    void restoreDefaults() override;
    void hideUnoffered() override;

protected:
    void groupChanged(int id, bool checked) override;

private slots:
    void on_comboBox_currentIndexChanged(int index);

private:
    // Sets the red-star hint text for the continuous or the hold-to-talk style.
    void showHint(bool continuous);

    QRadioButton* m_continuous;
    QRadioButton* m_hold;
    QLabel* m_hint;
    QComboBox* m_language;
};
