// The look the settings program's tables share: no headers or grid, whole
// rows selected, a vertical scroll bar only when needed, a pointing hand.
#pragma once

#include <QTableView>

namespace prefcenter {

void applyTableLook(QTableView* table);

}  // namespace prefcenter
