// The test-only window of gui_probe. Like the input panels it stays on top,
// bypasses the window manager and never takes the keyboard focus. What
// happens to it is reported as lines (see `reported`); a click on its button
// is also appended to "gui_probe-clicks.txt" in the password database's home.
#pragma once

#include <DMainWindow>
#include <QRect>
#include <QString>

class DragPad;
class QPushButton;

class ProbeWindow : public Dtk::Widget::DMainWindow {
    Q_OBJECT
public:
    explicit ProbeWindow(QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }
    DragPad* pad() const { return pad_; }
    // "ready home=<home> button=x,y,w,h pad=x,y,w,h" (rectangles in window coordinates).
    QString readyLine() const;
    static QString clicksFile();

signals:
    // "clicked <caption>" or "dragged x,y -> x,y".
    void reported(const QString& line);

private:
    void onClicked();
    QRect inWindow(const QWidget* widget) const;

    QPushButton* button_;
    DragPad* pad_;
};
