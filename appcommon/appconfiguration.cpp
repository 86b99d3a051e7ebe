#include "appconfiguration.h"

#include <QDebug>
#include <QStringList>
#include <utility>

#include "appconfigdefaults.h"
#include "settingsfilekeeper.h"
#include "settingsfilesave.h"
#include "unreadableini.h"
#include "writefailure.h"

namespace {

#ifdef KESTIME_APPCONFIG_AUTO_SYNC
// The handwriting panel's build also keeps the auto-sync switch.
constexpr bool kWithAutoSync = true;
#else
constexpr bool kWithAutoSync = false;
#endif

}  // namespace

namespace {

QSettings* openSettings() {
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrin", "inputmethod");
}

}  // namespace

AppConfiguration::AppConfiguration(QObject* /*parent*/) : QObject(nullptr), m_settings(openSettings()) {
    fillCache();  // the first access parses the file and sets the status
    keepUnreadableCopy(m_settings->status() == QSettings::FormatError);
    // What an earlier run stopped midway left is cleared before the first save.
    appcommon::prepareSettingsSave(m_settings->fileName());
    init();
    qDebug().noquote() << "AppConfiguration | settings file" << m_settings->fileName();
}

AppConfiguration::~AppConfiguration() { delete m_settings; }

void AppConfiguration::fillCache() {
    m_configMap.clear();
    const QStringList keys = m_settings->allKeys();
    for (const QString& key : keys) {
        m_configMap.insert(key, m_settings->value(key));
    }
}

void AppConfiguration::init() {
    QVector<QPair<QString, QVariant>> missing;
    for (const AppConfigDefault& row : appConfigDefaults(kWithAutoSync)) {
        const QString key = QString::fromUtf8(row.key);
        // Ask the file, not the cache: an owner's read may have cached an empty value.
        if (!m_settings->contains(key)) missing.append({key, row.value()});
    }
    // One save for them all: each save takes the lock, writes and syncs the file.
    if (!missing.isEmpty()) store(missing, true);
}

int AppConfiguration::writeConfigurationByNode(const QString& key, QVariant value) {
    return store({{key, std::move(value)}}, false);
}

int AppConfiguration::writeConfigurationByNodes(const QVector<QPair<QString, QVariant>>& values) {
    return store(values, false);
}

namespace {

void logWrite(const QString& key, bool inFile, const QVariant& value) {
    qDebug().noquote().nospace() << (inFile ? "found key=" : "not found key=") << key
                                 << (inFile ? " from ini, update new value=" : " from ini, insert new value=")
                                 << value.toString();
}

// What a key held before a write, in the file and in the cache.
struct Before {
    QString key;
    bool inFile;
    QVariant value;
    bool cached;
    QVariant cachedValue;
};

}  // namespace

int AppConfiguration::store(const QVector<QPair<QString, QVariant>>& values, bool isDefault) {
    for (const auto& entry : values) {
        if (entry.first.isEmpty()) {
            qWarning().noquote() << "AppConfiguration::writeConfigurationByNode | empty key refused";
            return -1;
        }
    }
    if (!isDefault && appcommon::fileHoldsAlready(m_settings, values)) {
        // A page filled again from the file sets its controls, which write
        // what they show: such a write changes nothing, so the file is not
        // saved, and a full disk cannot fail it.
        for (const auto& entry : values) {
            logWrite(entry.first, true, entry.second);
            m_configMap.insert(entry.first, entry.second);
        }
        qDebug().noquote() << "AppConfiguration::writeConfigurationByNode | the file holds it already,"
                           << "nothing saved";
        return 0;
    }
    renewIfFailed();
    prepareSave();
    QVector<Before> before;
    for (auto entry : values) {
        const QString& key = entry.first;
        // A value read from the cache for a missing key is invalid; Qt would store it
        // as "@Invalid()", which no reader of the file understands, so it becomes empty text.
        QVariant value = entry.second.isValid() ? entry.second : QVariant(QString());
        const bool inFile = m_settings->contains(key);
        logWrite(key, inFile, value);
        before.append(
            {key, inFile, m_settings->value(key), m_configMap.contains(key), m_configMap.value(key)});
        m_settings->setValue(key, value);
        m_configMap.insert(key, value);
    }
    // Set back in reverse, so a key given twice ends as it was.
    const auto undoSettings = [&] {
        for (auto it = before.crbegin(); it != before.crend(); ++it) {
            if (it->inFile) {
                m_settings->setValue(it->key, it->value);
            } else {
                m_settings->remove(it->key);
            }
        }
    };
    const auto undoCache = [&] {
        // What the owner shows from the cache is the file; a default missing
        // from the file is what every reader takes for the key, so it stays.
        if (isDefault) {
            return;
        }
        for (auto it = before.crbegin(); it != before.crend(); ++it) {
            if (it->cached) {
                m_configMap.insert(it->key, it->cachedValue);
            } else {
                m_configMap.remove(it->key);
            }
        }
    };
    return syncToDisk("writeConfigurationByNode", undoSettings, undoCache);
}

void AppConfiguration::reload() {
    m_readWholeAtReload = appcommon::iniFileReadsWhole(m_settings->fileName());
    renewIfFailed();
    prepareSave();
    syncToDisk("reload");
    fillCache();
    init();
}

int AppConfiguration::setCellDicts(QMap<QString, QVariant>& dicts, bool clear) {
    renewIfFailed();
    prepareSave();
    m_settings->beginGroup("celldict_set");
    if (clear) {
        m_settings->remove("");
    }
    for (auto it = dicts.constBegin(); it != dicts.constEnd(); ++it) {
        if (it.key().isEmpty()) {
            qWarning().noquote() << "AppConfiguration::setCellDicts | empty dictionary id skipped";
            continue;
        }
        m_settings->setValue(it.key(), it.value());
        qDebug().noquote().nospace() << "celldict_set key=" << it.key()
                                     << " from ini, insert new value=" << it.value().toString();
    }
    m_settings->endGroup();
    return syncToDisk("setCellDicts");
}

int AppConfiguration::removeCellDict(const QString& id) {
    renewIfFailed();
    prepareSave();
    m_settings->remove("celldict_set/" + id);
    return syncToDisk("removeCellDict");
}

int AppConfiguration::syncSettings(const char* where) { return syncToDisk(where); }

void AppConfiguration::readFileAgain() {
    renewIfFailed();
    appcommon::SettingsFileKeeper keeper(m_settings->fileName());
    keeper.settlePending(m_settings);
    m_settingsFailed = m_settings->status() == QSettings::AccessError;
}

int AppConfiguration::syncToDisk(const char* where, const std::function<void()>& undoSettings,
                                 const std::function<void()>& undoCache) {
    appcommon::SettingsFileKeeper keeper(m_settings->fileName());
    // Qt writes the whole file through a temporary file and a rename, under its lock file.
    m_settings->sync();
    // A format error concerns what was read (the original is kept aside); an
    // access error means the file was not written, and a file that does not
    // read back whole was put back as it was.
    const bool refused = m_settings->status() == QSettings::AccessError;
    if (!refused && keeper.wholeOnDisk(m_settings)) {
        return 0;
    }
    const QString file = m_settings->fileName();
    const QString reason = appcommon::writeFailureReason(file);
    qWarning().noquote() << QString("AppConfiguration::%1 | writing %2 failed, status %3: %4")
                                .arg(QLatin1String(where), file)
                                .arg(int(m_settings->status()))
                                .arg(reason);
    // Qt keeps a refused change pending; a cut one is already gone from the
    // object, which read the file back. An owner's own change through the
    // object goes back to what it held at prepareSave.
    if (refused) {
        if (undoSettings) {
            undoSettings();
        } else {
            putBackHeld();
        }
    }
    if (undoCache) {
        undoCache();
    }
    if (refused) {
        renew(keeper);
    }
    emit saveFailed(file, reason);
    return -1;
}

void AppConfiguration::renewIfFailed() {
    if (!m_settingsFailed) {
        return;
    }
    appcommon::SettingsFileKeeper keeper(m_settings->fileName());
    renew(keeper);
}

void AppConfiguration::renew(appcommon::SettingsFileKeeper& keeper) {
    // Qt keeps an object's first error for good, and writes what it holds
    // pending (the file's own values, after the undo) at its next sync, even
    // from the event loop; that write is made here, checked, and the
    // replacement starts clean once it went through. While the disk still
    // refuses, the replacement fails the same and is renewed before the next write.
    keeper.settlePending(m_settings);
    delete m_settings;
    m_settings = openSettings();  // writes what an earlier object left pending
    keeper.wholeOnDisk(m_settings);
    m_settingsFailed = m_settings->status() == QSettings::AccessError;
}

void AppConfiguration::prepareSave() {
    renewIfFailed();
    appcommon::prepareSettingsSave(m_settings->fileName());
    keepOriginalIfUnreadable();
    m_heldBeforeChange = heldValues();
}

QMap<QString, QVariant> AppConfiguration::heldValues() const {
    // The file's own keys, without the fallback files the object merges in.
    const bool fallbacks = m_settings->fallbacksEnabled();
    m_settings->setFallbacksEnabled(false);
    QMap<QString, QVariant> held;
    for (const QString& key : m_settings->allKeys()) held.insert(key, m_settings->value(key));
    m_settings->setFallbacksEnabled(fallbacks);
    return held;
}

void AppConfiguration::putBackHeld() {
    const QMap<QString, QVariant> now = heldValues();
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (!m_heldBeforeChange.contains(it.key())) m_settings->remove(it.key());
    }
    for (auto it = m_heldBeforeChange.constBegin(); it != m_heldBeforeChange.constEnd(); ++it) {
        if (now.value(it.key()) != it.value()) m_settings->setValue(it.key(), it.value());
    }
}

void AppConfiguration::keepOriginalIfUnreadable() { keepUnreadableCopy(fileOnDiskIsUnreadable()); }

bool AppConfiguration::fileOnDiskIsUnreadable() const {
    return appcommon::iniFileIsUnreadable(m_settings->fileName());
}

void AppConfiguration::keepUnreadableCopy(bool unreadable) {
    // Qt's next save rewrites a partly unreadable file from what it could parse
    // and drops the rest; the user's original is kept beside it first.
    if (!unreadable) {
        return;
    }
    const QString path = m_settings->fileName();
    const QString copy = appcommon::keepUnreadableIniCopy(path);
    if (!copy.isEmpty()) {
        qWarning().noquote() << QString(
                                    "AppConfiguration::keepUnreadableCopy | %1 is not fully readable, "
                                    "original kept as %2")
                                    .arg(path, copy);
    } else {
        qWarning().noquote() << QString(
                                    "AppConfiguration::keepUnreadableCopy | %1 is not fully readable "
                                    "and could not be copied beside it")
                                    .arg(path);
    }
}
