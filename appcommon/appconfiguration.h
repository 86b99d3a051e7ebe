// The graphical programs' access to the user's "inputmethod.ini": Qt's INI
// settings (organisation "tavrin", application "inputmethod", which resolve to
// ~/.config/tavrin/inputmethod.ini), a cache of every key, and the defaults
// written for keys the file lacks.
#pragma once

#include <QMap>
#include <QObject>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace appcommon {
class SettingsFileKeeper;
}

class AppConfiguration : public QObject {
    Q_OBJECT

public:
    // The base QObject gets no parent: owners keep the object as a member or delete it.
    explicit AppConfiguration(QObject* parent = nullptr);
    ~AppConfiguration() override;

    AppConfiguration(const AppConfiguration&) = delete;
    AppConfiguration& operator=(const AppConfiguration&) = delete;

    // Writes the default of every key the file does not contain, all in one
    // save; present keys keep their value whatever it is.
    void init();

    // Stores one value in the file (synced at once) and in the cache. Returns 0;
    // -1 when the key is empty or the file could not be written: the key then
    // keeps what the file holds, in the cache too, and saveFailed tells why.
    int writeConfigurationByNode(const QString& key, QVariant value);
    // Several values in one save, written all or none: -1 leaves the file,
    // and the cache, as they were.
    int writeConfigurationByNodes(const QVector<QPair<QString, QVariant>>& values);

    // Picks up what other programs wrote, rebuilds the cache and restores the
    // defaults of keys that someone removed.
    void reload();
    // The file held settings (appcommon::iniFileReadsWhole) as the last
    // reload found it, before its defaults went in; true before any reload.
    // A file another program left empty or unreadable reads as holding the
    // defaults afterwards, yet says nothing of what the user has.
    bool readWholeAtReload() const { return m_readWholeAtReload; }

    // Writes the installed cloud dictionaries into the group "celldict_set"
    // (id -> "count,name"); with clear the group holds exactly these afterwards.
    // 0, or -1 when the file could not be written (saveFailed tells why).
    int setCellDicts(QMap<QString, QVariant>& dicts, bool clear);
    // Drops one dictionary from the group; 0 or -1 as above.
    int removeCellDict(const QString& id);

    // Saves what was set through m_settings (after prepareSave): 0, or -1
    // when the file could not be written whole; it then holds what it held
    // before, and saveFailed tells why. `where` names the caller in the log.
    int syncSettings(const char* where);

    // Reads what other programs wrote since. A change the object still holds
    // from a refused save is written first, under the same check as a save,
    // never by Qt unchecked.
    void readFileAgain();

    // Before a write through m_settings: the file made private, a lock left by
    // a stopped program taken over (appcommon::prepareSettingsSave), then
    // keepOriginalIfUnreadable.
    void prepareSave();

    // Qt rewrites the whole file from what it could parse, so a file it cannot
    // fully read is first copied beside itself.
    void keepOriginalIfUnreadable();

    // The settings object; owners may use it directly for group access (writers
    // call prepareSave first).
    QSettings* m_settings = nullptr;
    // Every key of the file ("group/name") with its value. Owners read it with
    // operator[]; a key read that way but absent from the file is cached empty.
    QMap<QString, QVariant> m_configMap;

signals:
    // A value was not written to `file` (the settings file); `reason` says why,
    // in words for the user.
    void saveFailed(QString file, QString reason);

private:
    // writeConfigurationByNodes; defaults that cannot be written stay cached.
    int store(const QVector<QPair<QString, QVariant>>& values, bool isDefault);
    void fillCache();
    // 0, or -1 when the file was not written whole: the file is as it was,
    // `undoSettings` (by default putBackHeld) takes back a change Qt keeps
    // pending after a refused write, `undoCache` the cached value.
    int syncToDisk(const char* where, const std::function<void()>& undoSettings = {},
                   const std::function<void()>& undoCache = {});
    void renewIfFailed();
    void renew(appcommon::SettingsFileKeeper& keeper);
    void keepUnreadableCopy(bool unreadable);
    bool fileOnDiskIsUnreadable() const;

    // Every key the object holds for the file itself, with its value.
    QMap<QString, QVariant> heldValues() const;
    // Sets the object back to m_heldBeforeChange.
    void putBackHeld();

    bool m_settingsFailed = false;
    bool m_readWholeAtReload = true;
    // What the object held at the last prepareSave, before the owner's change.
    QMap<QString, QVariant> m_heldBeforeChange;
};
