// The installed cloud dictionaries as the settings program records them: the
// group "celldict_set" of "inputmethod.ini" (id -> "count,name"), beside one
// "<id>.bin" per dictionary in "celldcits" under the password-database home.
// Entries are (id, name, count, sequence number); sequence numbers restart at
// 1 at every init.
#pragma once

#include <QSet>
#include <QString>
#include <QVector>
#include <memory>
#include <utility>

#include "filefoldercommon.h"

class AppConfiguration;

class CellFolder : public FileFolderCommon {
public:
    CellFolder();
    ~CellFolder() override;

    void init() override;
    QVector<UserDict>& getUserDict() override { return m_entries; }
    int addUserDict(QString id, QString name, QString count) override;
    // Drops the entry and only its key: a dictionary installed after the last
    // init stays recorded.
    void deleteUserDict(QString key) override;
    void updateUserDict(QString id, QString name, QString count, QString key) override;
    // Rewrites the whole group from the list.
    void save() override;
    void refresh() override;
    // After a change the record could not take: the list was read back from it.
    bool takeReloaded() override { return std::exchange(m_reloaded, false); }
    SaveFailure takeSaveFailure() override;
    // Its "<id>.bin" was not in the folder at the last init.
    bool isMissing(int index) const override;

    // The dictionaries as the group holds them now, (id, name, count, -) in id
    // order, read afresh; for resyncing the module after the files changed.
    QVector<UserDict> installed();
    // The folder of the ".bin" files, without a trailing slash.
    const QString& folderPath() const { return m_folder; }

private:
    void writeKey(const QString& id);
    // After a save of the record: a failed one reads the list back.
    void followSave(int rc);

    // Which entries' files are there, looked at by init.
    void lookForFiles();

    QVector<UserDict> m_entries;
    QSet<QString> m_missing;  // ids
    QString m_folder;
    int m_counter = 0;
    std::unique_ptr<AppConfiguration> m_config;
    bool m_reloaded = false;
    SaveFailure m_failure;  // why the last change was not written
};
