// Page 4, "拼音设置": full or double pinyin, initials, the double-pinyin
// scheme chooser and the nine fuzzy syllables.
#pragma once

#include "settingspage.h"

class Dialog;
class QCheckBox;
class QPushButton;
class QRadioButton;

class PinyinPage : public SettingsPage {
    Q_OBJECT

public:
    PinyinPage(AppConfiguration* config, QWidget* parent);
    ~PinyinPage() override;

    void readSettings() override;
    void restoreDefaults() override;
    void hideUnoffered() override;

    // The scheme number the last read found (0 before the first read).
    int schemeNumber() const { return m_scheme; }
    // Builds the scheme chooser on the scheme of the first read.
    void createChooser(QWidget* parent);
    Dialog* chooser() const { return m_chooser; }

public slots:
    void spPlanChanged(const int& plan);

protected:
    void groupChanged(int id, bool checked) override;

private slots:
    void on_checkBox_6_stateChanged(int state);
    void on_pushButton_3_clicked();

private:
    QRadioButton* m_full;
    QRadioButton* m_double;
    QPushButton* m_scheme_button;
    QCheckBox* m_initials;
    QCheckBox* m_fuzzy[9];
    Dialog* m_chooser = nullptr;
    int m_scheme = 0;
};
