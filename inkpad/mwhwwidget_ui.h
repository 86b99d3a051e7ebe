// The line page's form: a scroll area over the large writing canvas with the
// candidate row on top, and the bottom bar.
#pragma once

#include <DLabel>
#include <DPushButton>
#include <DScrollArea>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "imehwregionlabel.h"

class HwrReplyForwarder;
class PenStyle;

class Ui_MWHWWidget {
public:
    QVBoxLayout* verticalLayout_3;
    Dtk::Widget::DScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout;
    ImeHWRegionLabel* HWRegion_2;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_2;
    Dtk::Widget::DPushButton* ShouQiBtn;
    Dtk::Widget::DPushButton* ZhanKaiBtn;
    Dtk::Widget::DLabel* label;
    Dtk::Widget::DPushButton* Ime_function_btn;
    Dtk::Widget::DPushButton* Ime_biaodian_btn;
    Dtk::Widget::DPushButton* ime_shuzi_btn;
    Dtk::Widget::DPushButton* ime_zimu_btn;
    Dtk::Widget::DLabel* label_2;

    void setupUi(QWidget* page, HwrReplyForwarder* forwarder, PenStyle* pen);
};
