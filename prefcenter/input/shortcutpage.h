// Page 2, "快捷键设置": page-turning keys and the five "Ctrl+Shift+<letter>"
// shortcuts with their switches (the Chinese/English switch rows are hidden).
#pragma once

#include "settingspage.h"

class QCheckBox;
class QRadioButton;
class ShortcutComboBox;
namespace Dtk {
namespace Widget {
class DLabel;
}
}  // namespace Dtk

class ShortcutPage : public SettingsPage {
    Q_OBJECT

public:
    ShortcutPage(AppConfiguration* config, QWidget* parent);

    void readSettings() override;
    void restoreDefaults() override;
    void hideUnoffered() override;

    // Binds the boxes once the stored letters are shown.
    void bindShortcutBoxes();
    ShortcutComboBox* box(int index) const { return m_boxes[index]; }

protected:
    void groupChanged(int id, bool checked) override;

private slots:
    void on_checkBox_2_stateChanged(int state);

private:
    QRadioButton* m_none;
    QRadioButton* m_shift;
    QRadioButton* m_ctrl;
    QCheckBox* m_keepText;
    QCheckBox* m_pageKeys[3];
    QCheckBox* m_switches[5];
    ShortcutComboBox* m_boxes[5];
    Dtk::Widget::DLabel* m_warnings[5];
};
