#include "unreadableini.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <optional>

#include "settingsondisk.h"

namespace appcommon {

bool iniFileIsUnreadable(const QString& path) {
    // A second settings object re-reads the file only when it changed on disk,
    // and reports through its own status what it could not parse.
    QSettings probe(path, QSettings::IniFormat);
    probe.allKeys();  // Qt parses on first access, not at construction
    return probe.status() == QSettings::FormatError;
}

bool iniFileReadsWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.readAll().contains('=')) {
        return false;
    }
    std::optional<QSettings::Status> status;
    readSettingsOnDisk(path, [&status](QSettings& reader) {
        reader.allKeys();  // Qt parses on first access, not at construction
        status = reader.status();
    });
    return status == QSettings::NoError;
}

QString keepUnreadableIniCopy(const QString& path) {
    const QString copy = path + ".unreadable-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
    return QFile::copy(path, copy) ? copy : QString();
}

}  // namespace appcommon
