// The editor of one custom phrase: abbreviation, position in the candidate
// list and the phrase. OK (or Enter) reports (abbreviation, position, phrase)
// by newUserDict or, after setValue, by updateUserDict.
#pragma once

#include <DDialog>

class QComboBox;
class QLabel;
class QLineEdit;

class UserDictDialog : public Dtk::Widget::DDialog {
    Q_OBJECT

public:
    explicit UserDictDialog(QWidget* parent = nullptr);
    ~UserDictDialog() override;

    UserDictDialog(const UserDictDialog&) = delete;
    UserDictDialog& operator=(const UserDictDialog&) = delete;

    // Empty fields, first position, adding mode, no warnings.
    void clear();
    // Editing mode with an entry's texts; the position may be any text.
    void setValue(QString abbreviation, QString phrase, QString position);

    int editing() const { return m_editing; }

    // Called by a receiver of newUserDict or updateUserDict that could not
    // save the phrase: the editor stays open with what the user typed.
    void keepOpen() { m_keepOpen = true; }

signals:
    void newUserDict(QString key, QString pos, QString value);
    void updateUserDict(QString key, QString pos, QString value);

protected:
    // Enter in any field confirms, as 确定 does.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_pushButton_2_released();
    void on_pushButton_3_released();

private:
    QLineEdit* m_abbreviation = nullptr;
    QComboBox* m_position = nullptr;
    QLineEdit* m_phrase = nullptr;
    QLabel* m_abbreviationWarning = nullptr;
    QLabel* m_phraseWarning = nullptr;
    int m_editing = 0;
    bool m_keepOpen = false;
};
