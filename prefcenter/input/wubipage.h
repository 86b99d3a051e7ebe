// Page 5, "五笔设置": input style and the four-code auto commit (the pinyin
// mix, the code hint and the Enter key rows are hidden).
#pragma once

#include "settingspage.h"

class QCheckBox;
class QRadioButton;

class WubiPage : public SettingsPage {
    Q_OBJECT

public:
    WubiPage(AppConfiguration* config, QWidget* parent);

    void readSettings() override;
    void restoreDefaults() override;
    void hideUnoffered() override;

private:
    QRadioButton* m_withPinyin;
    QRadioButton* m_pure;
    QCheckBox* m_autoCommit;
    QCheckBox* m_hint;
    QRadioButton* m_enterCommits;
    QRadioButton* m_enterClears;
};
