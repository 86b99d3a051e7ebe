// Page 1, "词库设置": the user dictionary, custom phrases and category
// dictionaries inside a scroll area. The tables and the buttons' actions are
// added with the dictionary functions; this is the page's frame.
#pragma once

#include "settingspage.h"

class QPushButton;
class QScrollArea;

class DictionaryPage : public SettingsPage {
    Q_OBJECT

public:
    DictionaryPage(AppConfiguration* config, QWidget* parent);

    void readSettings() override { applyLook(); }
    void hideUnoffered() override;

    // Entering another page makes "清除用户词库" usable again.
    void enableClearButton();
    // Entering this page shows files replaced meanwhile (tables to come).
    void refreshTables() {}

    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QScrollArea* m_scroll;
    QPushButton* m_clear;
};
