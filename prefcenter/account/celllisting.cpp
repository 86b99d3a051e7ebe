/*
 * Reads the ids listed as keys under the "celldict_set" group of an INI file. A path with neither
 * a file nor a link gives an empty set; a path that is not a regular file, or a read error, gives
 * nullopt.
 */
#include "celllisting.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

std::optional<QSet<QString>> listedCellDicts(const QString& settings) {
    const QFileInfo info(settings);
    if (!info.exists() && !info.isSymLink()) return QSet<QString>();
    if (!info.isFile()) return std::nullopt;
    QSettings file(settings, QSettings::IniFormat);
    file.beginGroup("celldict_set");
    const QStringList ids = file.childKeys();
    file.endGroup();
    if (file.status() != QSettings::NoError) return std::nullopt;
    return QSet<QString>(ids.begin(), ids.end());
}
