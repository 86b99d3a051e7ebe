// The main window's widgets: title row, tab column and the two pages.
#pragma once

#include <DLabel>
#include <DPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QVBoxLayout>

#include "hwwidget.h"
#include "mwhwwidget.h"
#include "tablestylelabel.h"

// Gathers pointers to the main window's widgets: the title row with its buttons and labels, the
// tab column's two labels, and the two pages, a line page and an HWWidget. setupUi fills the
// pointers for a given window; the forwarder and pen it takes match the line page's constructor
// parameters.
class HwrReplyForwarder;
class PenStyle;

class Ui_MainWindow {
public:
    QWidget* centralWidget;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_2;
    Dtk::Widget::DLabel* label_3;
    Dtk::Widget::DLabel* label;
    Dtk::Widget::DPushButton* HWSetting;
    Dtk::Widget::DPushButton* SymbolMini;
    Dtk::Widget::DPushButton* SymbolCancel;
    Dtk::Widget::DLabel* label_4;
    QHBoxLayout* horizontalLayout;
    QWidget* widget_left;
    QGridLayout* gridLayout;
    QVBoxLayout* verticalLayout_2;
    TableStyleLabel* OneWordHWLabel;
    TableStyleLabel* MoreWordHWLabel;
    MWHWWidget* widget_2;
    HWWidget* widget;

    void setupUi(QMainWindow* window, HwrReplyForwarder* forwarder, PenStyle* pen);
};
