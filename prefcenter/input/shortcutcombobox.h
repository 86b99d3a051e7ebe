// The letter chooser of one "Ctrl+Shift+<letter>" shortcut. It refuses a
// letter another box holds (warning for one second, then its last accepted
// letter again) and writes every accepted letter into "inputmethod.ini".
#pragma once

#include <DLabel>
#include <QComboBox>
#include <QMap>
#include <QTimer>

class AppConfiguration;

class ShortcutComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ShortcutComboBox(QWidget* parent = nullptr);
    ~ShortcutComboBox() override;

    // Binds the box once its stored letter is shown: from now on changes are
    // checked and written.
    void setIndex(int index, Dtk::Widget::DLabel* label, AppConfiguration* config);
    // "恢复本页默认": shows the letter and writes it, conflict or not.
    void defaultValue(QString letter);

    int index() const { return m_index; }
    QString settingsKey() const { return m_key; }
    bool warning() const { return m_timer.isActive(); }

    // Box index -> the letter last accepted for it, shared by all boxes.
    static QMap<int, QString> g_shortcut_value;

public slots:
    void textChanged(const QString& text);

private:
    void forbidden();
    void restore();

    int m_index = -1;
    Dtk::Widget::DLabel* m_label = nullptr;
    QTimer m_timer;
    QString m_key;
    AppConfiguration* m_config = nullptr;
};
