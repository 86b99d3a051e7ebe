/*
 * Paints the pen dialog's small widgets. ColorButton fills an inset swatch and then lets the push
 * button draw its styled frame over it. QPenStyleDelegate draws each row of the width list as a
 * horizontal line whose thickness is the item's Qt::UserRole value. PenLineEdit draws the current
 * item's line in the closed combo box instead of text.
 */
#include "penwidgets.h"

#include <QComboBox>
#include <QPainter>

ColorButton::ColorButton(QWidget* parent) : Dtk::Widget::DPushButton(parent) {}

void ColorButton::setColor(QColor color) {
    m_color = color;
    update();
}

void ColorButton::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setPen(QPen(m_color));
        painter.setBrush(QBrush(m_color, Qt::SolidPattern));
        // For a 30 x 28 button the swatch spans (3,3) to (25,23), leaving a margin for the border
        // drawn after it.
        painter.drawRect(QRect(QPoint(3, 3), QPoint(width() - 5, height() - 5)));
    }
    // The style sheet's border (blue when selected) goes over the swatch.
    Dtk::Widget::DPushButton::paintEvent(event);
}

QPenStyleDelegate::QPenStyleDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

void QPenStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The line's thickness comes straight from the item data, so an item without a Qt::UserRole
    // value draws with width 0.
    const int width = index.data(Qt::UserRole).toInt();
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->setPen(Qt::NoPen);
        painter->fillRect(option.rect, QColor("#eeeeee"));
    }
    const QRect r = option.rect;
    const int y = r.top() + r.height() / 2;
    painter->setPen(QPen(option.palette.brush(QPalette::Current, QPalette::Highlight), width, Qt::SolidLine,
                         Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(0, y, r.right(), y);
    painter->restore();
}

QSize QPenStyleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(100, 30);
}

PenLineEdit::PenLineEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

void PenLineEdit::paintEvent(QPaintEvent*) {
    // Falls back to 2 when the edit is not inside a QComboBox.
    int width = 2;
    if (auto* box = qobject_cast<QComboBox*>(parentWidget()))
        width = box->itemData(box->currentIndex(), Qt::UserRole).toInt();
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(QPalette::Current, QPalette::Highlight), width));
    painter.drawLine(5, height() / 2, this->width() - 6, height() / 2);
}
