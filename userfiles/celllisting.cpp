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

namespace userfiles {

bool isSafeDictionaryId(const QString& id) {
    const int kMaxIdLength = 64;
    if (id.isEmpty() || id.size() > kMaxIdLength) return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace userfiles
