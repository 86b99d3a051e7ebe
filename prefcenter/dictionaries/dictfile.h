// The custom phrases in "usercustom.bin" (password-database home): FF FE, then
// one UTF-16LE line "abbr=pos,phrase\n" per entry, no CR. Keys are line
// numbers at load; a new entry takes the next number.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "filefoldercommon.h"

namespace prefcenter {

// One line of the file. A line that does not split into abbreviation,
// position and phrase keeps its text (`raw`, empty for the others), so saving
// writes it back unchanged.
struct PhraseLine {
    UserDict entry;
    bool parsed = false;
    QString raw;
};

// The lines of a file's bytes, keys numbered from 1.
QVector<PhraseLine> parsePhraseFile(const QByteArray& bytes);
// The file's bytes for the lines: parsed lines rebuilt, the others kept.
QByteArray encodePhraseFile(const QVector<PhraseLine>& lines);
// A path under the current user's password-database home.
QString passwordHomePath(const char* relative);

}  // namespace prefcenter

class DictFile : public FileFolderCommon {
public:
    DictFile();
    // For tests and callers with their own file.
    explicit DictFile(const QString& path);

    void init() override;
    QVector<UserDict>& getUserDict() override { return m_entries; }
    int addUserDict(QString abbreviation, QString phrase, QString position) override;
    void deleteUserDict(QString key) override;
    void updateUserDict(QString abbreviation, QString phrase, QString position, QString key) override;
    void save() override;
    void refresh() override;
    bool refreshIfChanged() override;
    bool takeReloaded() override;
    SaveFailure takeSaveFailure() override;

    const QString& path() const { return m_path; }

private:
    // Takes the file's bytes (`exists` false: it could not be read) as the entries.
    void load(bool exists, const QByteArray& bytes);
    // Reads the file again when it is no longer what this store last read or
    // wrote (a login, logout or restore moves another file into its place), so
    // a change never writes a list of the old file over the new one.
    bool rereadIfReplaced();
    int indexOfKey(const QString& key) const;
    // The index of the entry a key named, found again by its texts when the
    // file was read anew (keys are line numbers of a read); -1 when gone.
    int currentIndexOf(const QString& key);

    QVector<UserDict> m_entries;
    // Beside each entry: its line as loaded; an unparsed one is written back
    // as it stood until the entry is replaced.
    QVector<prefcenter::PhraseLine> m_lines;
    QString m_path;
    int m_counter = 0;
    // The file's bytes as this store last read or wrote them.
    QByteArray m_onDisk;
    bool m_exists = false;
    bool m_reloaded = false;
    SaveFailure m_failure;
};
