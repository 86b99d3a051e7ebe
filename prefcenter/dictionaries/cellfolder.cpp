/*
 * Keeps the list of cloud-dictionary entries in step with the "celldict_set" group and the folder
 * of ".bin" files. init reads the group afresh, parses it into entries numbered from 1, and marks
 * each entry whose file is absent or whose id fails the id check. Single edits rewrite only the
 * keys they touch through writeKey, while save rewrites the whole group; both end in followSave,
 * which rereads the list when the sync fails and raises the flag that takeReloaded hands out once.
 * The failure's file and reason arrive through the configuration's saveFailed signal and wait in
 * m_failure until takeSaveFailure takes them.
 */
#include "cellfolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <utility>

#include "appconfiguration.h"
#include "cellrules.h"

namespace {

const char kGroup[] = "celldict_set";

}  // namespace

CellFolder::CellFolder()
    : m_folder(prefcenter::cellFolderPath()), m_config(std::make_unique<AppConfiguration>()) {
    // Only the latest failure is kept; an earlier one not yet taken is overwritten.
    QObject::connect(m_config.get(), &AppConfiguration::saveFailed, [this](QString file, QString reason) {
        m_failure = {file, reason};
    });
    init();
}

CellFolder::~CellFolder() = default;

void CellFolder::init() {
    // When the folder cannot be made, the group is not read, so after refresh the list stays
    // empty.
    if (!QDir().mkpath(m_folder)) {
        qWarning().noquote() << "CellFolder::init | create cell file folder failed";
        return;
    }
    // Another program (or the browser's own settings object) may have written the group.
    m_config->readFileAgain();
    QSettings* settings = m_config->m_settings;
    QMap<QString, QVariant> group;
    settings->beginGroup(kGroup);
    for (const QString& key : settings->childKeys()) group.insert(key, settings->value(key));
    settings->endGroup();
    m_entries = prefcenter::parseCellGroup(group);
    // The counter starts at the number of entries read: three entries carry 1 to 3, and the next
    // addUserDict gives "4".
    m_counter = m_entries.size();
    lookForFiles();
}

void CellFolder::lookForFiles() {
    m_missing.clear();
    for (const UserDict& entry : m_entries) {
        // An id that fails the check counts as missing even if a file of that name exists, so a
        // path is only built from a checked id.
        if (userfiles::isSafeDictionaryId(entry.first) &&
            QFileInfo(m_folder + "/" + entry.first + ".bin").isFile())
            continue;
        m_missing.insert(entry.first);
        qWarning().noquote() << "CellFolder::init | cloud dictionary" << entry.first.left(80)
                             << "is listed but its file is missing";
    }
}

bool CellFolder::isMissing(int index) const {
    // Any index outside the list gives false.
    return index >= 0 && index < m_entries.size() && m_missing.contains(m_entries[index].first);
}

int CellFolder::addUserDict(QString id, QString name, QString count) {
    // Ids are not checked for duplicates; with two entries of one id, writeKey records the later
    // one.
    ++m_counter;
    m_entries.append({id, name, count, QString::number(m_counter)});
    writeKey(id);
    return m_counter;
}

void CellFolder::deleteUserDict(QString key) {
    // Only the first entry with this sequence number goes; writeKey then records another entry of
    // the same id if one remains, or removes the key.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].fourth == key) {
            const QString id = m_entries[i].first;
            m_entries.remove(i);
            writeKey(id);
            return;
        }
    }
}

void CellFolder::updateUserDict(QString id, QString name, QString count, QString key) {
    QStringList ids;
    // Each entry with the key is replaced, and the old ids are collected: changing entry "2" from
    // id A to B writes B and removes A unless another entry still holds A.
    for (UserDict& entry : m_entries) {
        if (entry.fourth != key) continue;
        if (!ids.contains(entry.first)) ids.append(entry.first);
        entry = {id, name, count, key};
    }
    ids.append(id);
    for (const QString& changed : ids) writeKey(changed);
}

void CellFolder::writeKey(const QString& id) {
    // An empty id touches nothing in the record.
    if (id.isEmpty()) return;
    // The last entry with the id wins, as in a full save.
    const UserDict* last = nullptr;
    for (const UserDict& entry : m_entries) {
        if (entry.first == id) last = &entry;
    }
    m_config->prepareSave();
    QSettings* settings = m_config->m_settings;
    settings->beginGroup(kGroup);
    if (last) {
        const QString value = prefcenter::cellGroupValue(*last);
        settings->setValue(id, value);
        qDebug().noquote().nospace() << "celldict_set key=" << id << " from ini, insert new value=" << value;
    } else {
        settings->remove(id);
        qDebug().noquote().nospace() << "celldict_set key=" << id << " removed";
    }
    settings->endGroup();
    followSave(m_config->syncSettings("CellFolder::writeKey"));
}

void CellFolder::save() {
    QMap<QString, QString> group;
    for (const UserDict& entry : m_entries) {
        // Entries without an id are left out; since QMap keeps the last insert for a key,
        // duplicates collapse to the later entry, as in writeKey.
        if (!entry.first.isEmpty()) group.insert(entry.first, prefcenter::cellGroupValue(entry));
    }
    m_config->prepareSave();
    QSettings* settings = m_config->m_settings;
    settings->beginGroup(kGroup);
    // An empty key inside the group removes every key of the group, so ids no longer in the list
    // disappear.
    settings->remove("");
    for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
        settings->setValue(it.key(), it.value());
        qDebug().noquote().nospace() << "celldict_set key=" << it.key()
                                     << " from ini, insert new value=" << it.value();
    }
    settings->endGroup();
    followSave(m_config->syncSettings("CellFolder::save"));
}

void CellFolder::followSave(int rc) {
    // Zero is a successful sync; the list then stays as edited.
    if (rc == 0) return;
    // The record is as it was: so is the list, and the table shows it again.
    refresh();
    m_reloaded = true;
}

FileFolderCommon::SaveFailure CellFolder::takeSaveFailure() {
    return std::exchange(m_failure, SaveFailure());
}

void CellFolder::refresh() {
    m_entries.clear();
    init();
}

// Reads into a fresh list; m_entries and the sequence numbers of the shown list are untouched.
QVector<UserDict> CellFolder::installed() {
    m_config->readFileAgain();
    QSettings* settings = m_config->m_settings;
    QMap<QString, QVariant> group;
    settings->beginGroup(kGroup);
    for (const QString& key : settings->childKeys()) group.insert(key, settings->value(key));
    settings->endGroup();
    QVector<UserDict> out = prefcenter::parseCellGroup(group);
    // Sequence numbers mean nothing outside a shown list, so they are cleared.
    for (UserDict& entry : out) entry.fourth.clear();
    return out;
}
