/*
 * A left press on a filled cell emits label_clicked with its text, a move over a filled cell emits
 * its indent, and both events still reach the base label.
 */
#include "wordlabel.h"

#include <QMouseEvent>

WordLabel::WordLabel(QWidget* parent) : Dtk::Widget::DLabel(parent) {}

void WordLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !text().isEmpty())
        emit label_clicked(QStringLiteral("fristscreen"), text());
    Dtk::Widget::DLabel::mousePressEvent(event);
}

void WordLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!text().isEmpty()) emit label_mouse_move(indent());
    Dtk::Widget::DLabel::mouseMoveEvent(event);
}
