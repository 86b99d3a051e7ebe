#include "tablelook.h"

#include <QHeaderView>

namespace prefcenter {

void applyTableLook(QTableWidget* table) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setShowGrid(false);
    table->setCursor(Qt::PointingHandCursor);
    table->setStyleSheet("QTableWidget{border-style:solid;border-width:1px;border-color:#EFF2F7}");
}

}  // namespace prefcenter
