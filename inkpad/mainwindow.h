// The panel's floating window: title row, the two tabs, the page stack, and
// its own dragging and edge resizing (the window manager does not manage it).
#pragma once

#include <DMainWindow>
#include <QPoint>
#include <QSize>

#include "pendialog.h"

class HwrReplyForwarder;
class PenStyle;
class QStackedLayout;
class Ui_MainWindow;

class MainWindow : public Dtk::Widget::DMainWindow {
    Q_OBJECT
public:
    // `forwarder` and `pen` default to the process's own.
    explicit MainWindow(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                        PenStyle* pen = nullptr);
    ~MainWindow() override;

    void initalizeEventFilter();
    void initalizeLayout();
    void setMenuStyle(const int& index, const bool& style);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Selects the resize zone and cursor for a global point.
    void region(const QPoint& global);
    void clearLayout();

    Ui_MainWindow* form() const { return ui; }
    Dialog& penDialog() { return m_dialog; }
    int currentIndex() const { return m_currentIndex; }
    int zone() const { return m_zone; }
    QStackedLayout* pageStack() const { return m_stack; }

public slots:
    void on_HWSetting_clicked();
    void on_SymbolMini_clicked();
    void on_SymbolCancel_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Ui_MainWindow* ui;
    int m_currentIndex = 0;
    bool m_leftDown = false;
    QPoint m_dragOffset;
    QStackedLayout* m_stack = nullptr;
    QSize m_initialSize;
    int m_zone = 8;
    Dialog m_dialog;
};
