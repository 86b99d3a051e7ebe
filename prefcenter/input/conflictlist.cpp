/*
 * Converts the stored conflict-name value into editor rows and back. Splitting keeps empty parts,
 * so each gives a row, while joining drops them, so blank rows vanish when the value is written.
 */
#include "conflictlist.h"

namespace prefcenter {

QString conflictValueText(const QVariant& value) {
    if (value.type() == QVariant::StringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

QStringList splitConflictNames(const QString& stored) { return stored.split(QLatin1Char(';')); }

QString joinConflictNames(const QStringList& names) {
    QStringList kept;
    for (const QString& name : names) {
        if (!name.isEmpty()) kept.append(name);
    }
    return kept.join(QLatin1Char(';'));
}

bool conflictRowDeletable(int selectedRow, int rowCount) { return selectedRow > 0 && selectedRow < rowCount; }

}  // namespace prefcenter
