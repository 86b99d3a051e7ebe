// The search box of the navigation column: a search icon at the left, a
// clear button at the right that shows only while there is text.
#pragma once

#include <DPushButton>
#include <QLineEdit>

class AppSearchLine : public QLineEdit {
    Q_OBJECT

public:
    explicit AppSearchLine(QWidget* parent = nullptr);
    ~AppSearchLine() override;

    AppSearchLine(const AppSearchLine&) = delete;
    AppSearchLine& operator=(const AppSearchLine&) = delete;

    Dtk::Widget::DPushButton* clearButton() const { return m_clear; }

signals:
    // The search is over: the result list closes.
    void close();

public slots:
    // Connected to the line's own textChanged: text shows the clear button,
    // an empty text ends the search.
    void notify(const QString& text);
    // Empties the text, hides the clear button and ends the search.
    void btnEvent();

private:
    Dtk::Widget::DPushButton* m_icon;
    Dtk::Widget::DPushButton* m_clear;
};
