/*
 * Builds the search line with two small image buttons laid out inside the edit: a search icon on
 * the left and a clear button on the right. The clear button stays hidden until notify sees text.
 * Clicking it, or emptying the text, runs btnEvent, which clears the text, hides the button and
 * emits close.
 */
#include "appsearchline.h"

#include <DPushButton>
#include <QHBoxLayout>

AppSearchLine::AppSearchLine(QWidget* parent)
    : QLineEdit(parent), m_icon(new Dtk::Widget::DPushButton), m_clear(new Dtk::Widget::DPushButton) {
    m_icon->setObjectName("searchIcon");
    m_icon->setFixedSize(13, 13);
    m_icon->setCursor(Qt::ArrowCursor);
    m_icon->setFocusPolicy(Qt::NoFocus);
    m_icon->setStyleSheet("QPushButton{border-image:url(:/res/search.png);background:transparent;}");
    m_clear->setObjectName("clearButton");
    m_clear->setFixedSize(10, 10);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet("QPushButton{border-image:url(:/res/close.png);background:transparent;}");

    auto* layout = new QHBoxLayout;
    layout->addWidget(m_icon);
    layout->addStretch();
    layout->addWidget(m_clear);
    setLayout(layout);  // the buttons become the line's children here
    // The 25-pixel side margins keep typed text clear of the 13-pixel icon and the 10-pixel clear
    // button.
    setTextMargins(25, 0, 25, 0);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(
        "QLineEdit{font:10pt;background-color:#FFFFFF;height:29px;border:1px solid "
        "#D6D6D6;border-radius:5px;color:#999999;}");
    setPlaceholderText(tr("搜索设置项"));
    connect(m_clear, &QPushButton::clicked, this, &AppSearchLine::btnEvent);
    m_clear->hide();
}

AppSearchLine::~AppSearchLine() {
    // Deleting a child removes it from the line's children, so QObject's own cleanup does not
    // delete these buttons again.
    delete m_clear;
    delete m_icon;
}

void AppSearchLine::notify(const QString& text) {
    if (text.isEmpty()) {
        // Emptied text ends the search the same way a click on the clear button does.
        btnEvent();
        return;
    }
    m_clear->show();
}

void AppSearchLine::btnEvent() {
    clear();
    m_clear->hide();
    // close is emitted even when the text was already empty.
    emit close();
}
