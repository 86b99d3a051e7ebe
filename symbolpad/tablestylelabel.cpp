/*
 * A tab label whose style sheet switches between plain and selected white on blue; it tracks mouse
 * moves even with no button pressed.
 */
#include "tablestylelabel.h"

TableStyleLabel::TableStyleLabel(QWidget* parent) : Dtk::Widget::DLabel(parent) {
    setAttribute(Qt::WA_MouseTracking);
}

void TableStyleLabel::setCustomStyle(const bool& unselected) {
    setStyleSheet(unselected
                      ? QStringLiteral("font: 10pt 'Noto Sans';")
                      : QStringLiteral("font: 10pt 'Noto Sans';color:#FFFFFF;background-color:#1987F6;"));
}
