/*
 * Paints a light blue pad with a darker border and, on each release, emits dragged with the press
 * and release points mapped to the top-level window's coordinates.
 */
#include "dragpad.h"

#include <QMouseEvent>
#include <QPainter>

DragPad::DragPad(QWidget* parent) : QWidget(parent) {
    setObjectName("dragPad");
    setMinimumSize(320, 100);
}

// A release with no press before it reports the default point (0,0) as its start.
void DragPad::mousePressEvent(QMouseEvent* event) { pressedAt_ = mapTo(window(), event->pos()); }

void DragPad::mouseReleaseEvent(QMouseEvent* event) {
    emit dragged(pressedAt_, mapTo(window(), event->pos()));
}

void DragPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xdd, 0xe8, 0xf5));
    painter.setPen(QColor(0x5a, 0x7d, 0xa8));
    // Shrinking by one pixel keeps the right and bottom edges of the border inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
