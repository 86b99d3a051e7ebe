#include "celllisting.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "settingsondisk.h"

std::optional<QSet<QString>> listedCellDicts(const QString& settings) {
    const QFileInfo info(settings);
    if (!info.exists() && !info.isSymLink()) return QSet<QString>();
    if (!info.isFile()) return std::nullopt;
    // Read as it is on disk now, leaving no parse of the file behind: the
    // swap renames copies of the same size and time over each other, and a
    // program's settings read after it must not take one for the other.
    std::optional<QSet<QString>> listed;
    appcommon::readSettingsOnDisk(settings, [&listed](QSettings& file) {
        file.beginGroup("celldict_set");
        const QStringList ids = file.childKeys();
        file.endGroup();
        if (file.status() == QSettings::NoError) listed = QSet<QString>(ids.begin(), ids.end());
    });
    return listed;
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
