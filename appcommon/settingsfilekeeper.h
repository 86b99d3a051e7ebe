// Qt's settings save writes a temporary copy and renames it over the file, but
// it renames even when the last bytes it held back could not be written (a
// nearly full disk) and still reports success: the file is left cut short,
// often empty. A save through Qt is therefore checked against what it was to
// write, and the file as it was comes back when it does not read back whole.
#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class QSettings;

namespace appcommon {

// The second name: the file's name, this, and the saving program's pid.
constexpr char kKeptNameInfix[] = ".kept-";

class SettingsFileKeeper {
public:
    // Before the save: the file as it is now keeps a second name beside it (a
    // hard link, which needs no room on a full disk). A link at `path` is
    // followed, as Qt's save replaces its target.
    explicit SettingsFileKeeper(const QString& path);
    // The second name goes.
    ~SettingsFileKeeper();

    SettingsFileKeeper(const SettingsFileKeeper&) = delete;
    SettingsFileKeeper& operator=(const SettingsFileKeeper&) = delete;

    // After the save through `settings`: true when the file was not replaced
    // or reads back as what `settings` holds. Otherwise the file as it was is
    // put back (when it was kept and nobody replaced the cut one since), read
    // into `settings` again, and false.
    bool wholeOnDisk(QSettings* settings);

    // After a save the disk refused, with the change set back to what the
    // file holds: Qt keeps it pending and would write it unchecked at its next
    // flush (from the event loop, or as the object ends). It is written here,
    // under this check, and nothing is left for such a flush.
    void settlePending(QSettings* settings);

private:
    QString m_target;  // the file Qt's save replaces
    QString m_kept;    // its second name, empty when none could be made
    unsigned long long m_keptInode = 0;
};

// The file on the disk now already holds each of `values` (keys as
// "group/name") as `settings` would write it, so writing them changes nothing.
// Compared as text, for texts, booleans and whole numbers; false for any other
// kind of value, or when the file cannot be read.
bool fileHoldsAlready(QSettings* settings, const QVector<QPair<QString, QVariant>>& values);

}  // namespace appcommon
