// The single-character page's form: the writing area on the left; the
// preview, the pinyin, the 3 x 3 grid and the phrase cells on the right; the
// bottom bar with the expand buttons and the four category buttons.
#pragma once

#include <DLabel>
#include <DPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "imehwregionlabel.h"
#include "wordlabel.h"

class HwrReplyForwarder;
class PenStyle;

class Ui_HWWidget {
public:
    QGridLayout* gridLayout;
    QWidget* centralWidget;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout;
    ImeHWRegionLabel* HWRegion_1;
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout_2;
    WordLabel* label;
    Dtk::Widget::DLabel* label_pinyin;
    QGridLayout* gridLayout_3;
    WordLabel* label_1;
    WordLabel* label_2;
    WordLabel* label_3;
    WordLabel* label_4;
    WordLabel* label_5;
    WordLabel* label_6;
    WordLabel* label_7;
    WordLabel* label_8;
    WordLabel* label_9;
    QGridLayout* gridLayout_5;
    WordLabel* label_11;
    WordLabel* label_12;
    WordLabel* label_13;
    WordLabel* label_14;
    QHBoxLayout* horizontalLayout_2;
    Dtk::Widget::DPushButton* ShouQiBtn;
    Dtk::Widget::DPushButton* ZhanKaiBtn;
    Dtk::Widget::DLabel* label_15;
    Dtk::Widget::DPushButton* Ime_function_btn;
    Dtk::Widget::DPushButton* Ime_biaodian_btn;
    Dtk::Widget::DPushButton* ime_shuzi_btn;
    Dtk::Widget::DPushButton* ime_zimu_btn;
    Dtk::Widget::DLabel* label_10;

    void setupUi(QWidget* page, HwrReplyForwarder* forwarder, PenStyle* pen);
};

// Looks shared by both pages' bottom bars.
namespace inkpadui {
Dtk::Widget::DPushButton* expandButton(QWidget* parent, const char* name, const char* picture);
Dtk::Widget::DPushButton* categoryButton(QWidget* parent, const char* name, const QString& text,
                                         const char* corners);
}  // namespace inkpadui
