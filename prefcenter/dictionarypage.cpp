/*
 * Builds the dictionary page's frame: a margin-free layout holding a resizable scroll area. The
 * white content widget inside it is passed to setArea before the titles, buttons and checkbox are
 * added at absolute positions. The content's fixed height of 620 sets the scroll range. m_clear is
 * kept so that enableClearButton can turn that button back on.
 */
#include "dictionarypage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

DictionaryPage::DictionaryPage(AppConfiguration* config, QWidget* parent)
    : SettingsPage("widget_2", config, parent), m_scroll(new QScrollArea(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->setObjectName("scrollArea");
    m_scroll->setAutoFillBackground(true);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setStyleSheet(
        "QScrollArea{border:none;background-color:#FFFFFF;}\n"
        "QScrollArea QScrollBar:vertical{border-radius:3px;background-color: #eeeeee;width:10px;}\n"
        "QScrollArea QScrollBar::handle:vertical{border-radius:3px;background-color:#d2d5d8; width:10px;}");
    m_scroll->verticalScrollBar()->setFixedWidth(10);

    auto* content = new QWidget;
    content->setObjectName("dictWidget");
    content->setStyleSheet("QWidget{background-color:#FFFFFF;}");
    m_scroll->setWidget(content);
    setArea(content);

    addTitle("label_19", "用户词库", 10, 25);
    m_clear = addButton("pushButton_2", "清除用户词库", 30, 60, 112);
    addTitle("label_20", "自定义短语", 10, 120);
    addButton("pushButton_5", "添加自定义短语", 30, 150, 131);
    addTitle("label_32", "分类词库", 30, 360);
    addButton("pushButton_19", "添加分类词库", 310, 385, 131);
    addCheck("checkBox_27", "自动更新词库", 40, 430, 201);
    content->setFixedHeight(620);
}

// The lookup finds the checkbox by the name the constructor gave it. If one name changes without
// the other, findChild returns null.
void DictionaryPage::hideUnoffered() { findChild<QCheckBox*>("checkBox_27")->hide(); }

void DictionaryPage::enableClearButton() { m_clear->setEnabled(true); }
