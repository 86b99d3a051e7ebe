// The list of conflicting programs ("common/conflict_name") without widgets:
// reading the stored value into rows, the delete rule, and the value written
// back when the editor closes.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace prefcenter {

// The stored value as text. An unquoted value holding "," is handed over by
// the INI reader as a list; its parts are joined again so no name is lost.
QString conflictValueText(const QVariant& value);

// One row per ";"-separated part, empty parts kept ("" gives one empty row).
QStringList splitConflictNames(const QString& stored);

// The non-empty names in row order joined by ";"; no trimming, duplicates kept.
QString joinConflictNames(const QStringList& names);

// Whether a delete request removes a row: row 0 is the title row, -1 means
// nothing was clicked in the table, and rows past the end are gone already.
bool conflictRowDeletable(int selectedRow, int rowCount);

}  // namespace prefcenter
