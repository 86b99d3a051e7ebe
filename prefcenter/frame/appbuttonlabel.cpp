/*
 * Draws a navigation entry as a label with a picture-only icon button laid over its left part.
 * setCustomStyle picks both style sheets from pageIndex, so pageIndex must be set before the first
 * call. Mouse tracking lets mouseMoveEvent set the hand cursor on hover, without a button held.
 */
#include "appbuttonlabel.h"

#include <DPushButton>

AppButtonLabel::AppButtonLabel(QWidget* parent) : DLabel(parent), m_icon(new Dtk::Widget::DPushButton(this)) {
    setMouseTracking(true);
    m_icon->setObjectName("navIcon");
    m_icon->setGeometry(40, 16, 14, 14);
    // The label receives the presses: the icon is only a picture.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setFocusPolicy(Qt::NoFocus);
    // The 65-pixel left margin keeps the caption clear of the icon, which ends at x 54 (40 + 14).
    setContentsMargins(65, 0, 0, 0);
}

AppButtonLabel::~AppButtonLabel() = default;

void AppButtonLabel::setCustomStyle(const bool& unselected) {
    const int n = pageIndex + 1;
    if (unselected) {
        m_icon->setStyleSheet(
            QString("QPushButton{border-image:url(:/res/%1.png);background:transparent;}").arg(n));
        setStyleSheet("QLabel{font:10pt; color:#666666;background-color:#EFF2F7;}");
    } else {
        m_icon->setStyleSheet(
            QString("QPushButton{border-image:url(:/res/%1_1.png);background:transparent;}").arg(n));
        setStyleSheet("QLabel{font:10pt; color:#FFFFFF;background-color:#1987F6;}");
    }
}

void AppButtonLabel::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::PointingHandCursor);
    DLabel::mouseMoveEvent(event);
}
