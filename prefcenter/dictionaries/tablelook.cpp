/*
 * Gives a table view the shared look. The function only sets properties, so calling it again on
 * the same table changes nothing.
 */
#include "tablelook.h"

#include <QHeaderView>

namespace prefcenter {

void applyTableLook(QTableView* table) {
    // With no edit trigger, neither double-clicks nor typing open an in-place editor, so cells
    // change only through code.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setShowGrid(false);
    table->setCursor(Qt::PointingHandCursor);
    // Item tables and views over a model alike.
    table->setStyleSheet("QTableView{border-style:solid;border-width:1px;border-color:#EFF2F7}");
}

}  // namespace prefcenter
