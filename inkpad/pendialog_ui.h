// The widgets of the pen settings dialog at their fixed places.
#pragma once

#include <DLabel>
#include <DPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include "penwidgets.h"

// The widget pointers have no initialisers, so they hold nothing usable until setupUi has run on a
// dialog.
class Ui_Dialog {
public:
    Dtk::Widget::DLabel* label_top;
    Dtk::Widget::DLabel* label;
    Dtk::Widget::DLabel* label_2;
    Dtk::Widget::DLabel* label_3;
    // These seven ColorButton swatches are the only ColorButton fields, so colorButton's ids 1..7
    // can reach nothing else.
    ColorButton* pushButton_4;
    ColorButton* pushButton_5;
    ColorButton* pushButton_6;
    ColorButton* pushButton_7;
    ColorButton* pushButton_8;
    ColorButton* pushButton_9;
    ColorButton* pushButton_10;
    Dtk::Widget::DLabel* label_4;
    QComboBox* comboBox;
    Dtk::Widget::DLabel* label_5;
    QCheckBox* checkBox;
    Dtk::Widget::DLabel* label_6;
    QComboBox* comboBox_2;
    Dtk::Widget::DLabel* label_bottom;
    Dtk::Widget::DPushButton* pushButton;
    Dtk::Widget::DPushButton* pushButton_2;
    Dtk::Widget::DPushButton* pushButton_3;

    // The colour buttons in id order 1..7.
    ColorButton* colorButton(int id) const;

    // Takes a plain QDialog, which Dialog, being a DDialog, can pass as itself.
    void setupUi(QDialog* dialog);
};
