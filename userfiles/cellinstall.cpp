/*
 * Installs a downloaded cloud dictionary in three steps that the disk shows one at a time: `stage`
 * writes "<id>.bin" into a staging folder beside the dictionary folder, `install` calls the
 * caller's `record` and only on success renames that file into the folder, and `finishStopped`
 * settles at a start whatever a stopped program left staged. The staging folder on disk is the
 * only state the three share. A staged file keeps the name it will have in place, so at a start
 * the settings' listing alone decides whether it goes in or goes away.
 */
#include "cellinstall.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "celllisting.h"
#include "sp_atomic_file.h"
#include "userfilenames.h"

namespace {

const char kSuffix[] = ".bin";

// Example: id "abc" is staged as "<staging>/abc.bin" and later lands as "<cellFolder>/abc.bin".
QString stagedPath(const QString& cellFolder, const QString& id) {
    return CellInstall::stagingFolder(cellFolder) + "/" + id + kSuffix;
}

// A POSIX rename replaces an existing target in one step, so the folder holds either the old
// dictionary or the new one, never a part.
bool renameTo(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    qWarning().noquote() << "CellInstall | cannot move" << from << "to" << to << ":" << strerror(errno);
    return false;
}

// A file that is already gone (ENOENT) is the wanted end, so only other errors are logged.
void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        qWarning().noquote() << "CellInstall | cannot remove" << path << ":" << strerror(errno);
    }
}

}  // namespace

// path() is the folder that holds `cellFolder`, so the staging folder is its sibling and not
// inside it.
QString CellInstall::stagingFolder(const QString& cellFolder) {
    return QFileInfo(cellFolder).path() + "/" + userfiles::kCellStaging;
}

bool CellInstall::stage(const QString& cellFolder, const QString& id, const std::string& bytes,
                        QString* error) {
    const QString folder = stagingFolder(cellFolder);
    // The dictionary folder is made here too, so that install's rename later has a folder to land
    // in.
    if (!QDir().mkpath(folder) || !QDir().mkpath(cellFolder)) {
        *error = "cannot create " + folder;
        return false;
    }
    sp::AtomicWriteOptions options;
    options.sync_folder = true;
    std::string why;
    if (sp::write_file_atomically(QFile::encodeName(stagedPath(cellFolder, id)).toStdString(), bytes, options,
                                  &why) == sp::kAtomicWriteOk)
        return true;
    *error = QString::fromStdString(why);
    return false;
}

bool CellInstall::install(const QString& cellFolder, const QString& id, const std::function<bool()>& record,
                          const std::function<void()>& unrecord) {
    const QString staged = stagedPath(cellFolder, id);
    bool inPlace = false;
    // The entry is written before the rename, so a stop between the two leaves a listed file still
    // staged, which finishStopped then puts in place.
    if (!record()) {
        // Unrecorded, the file never goes into the folder: no list would show
        // it there, and the module would load it at every start.
        qWarning().noquote() << "CellInstall::install | dictionary" << id << "could not be recorded";
        removeFile(staged);
    } else if (renameTo(staged, cellFolder + "/" + id + kSuffix)) {
        inPlace = true;
    } else {
        removeFile(staged);
        // Reached only when the entry was written but the rename failed, so the settings do not
        // list a file that never arrived.
        unrecord();
    }
    // Another install may still stage its own there.
    ::rmdir(QFile::encodeName(stagingFolder(cellFolder)).constData());
    return inPlace;
}

QStringList CellInstall::finishStopped(const QString& cellFolder, const QString& settings) {
    QStringList inPlace;
    const QString folder = stagingFolder(cellFolder);
    if (!QFileInfo(folder).isDir()) return inPlace;
    sp::remove_stale_temps_in(QFile::encodeName(folder).toStdString());
    const QStringList staged = QDir(folder).entryList({QString("*") + kSuffix}, QDir::Files | QDir::Hidden);
    if (staged.isEmpty()) {
        ::rmdir(QFile::encodeName(folder).constData());
        return inPlace;
    }
    // Without a readable listing nothing is decided: the staged files stay for a later start.
    const std::optional<QSet<QString>> listed = listedCellDicts(settings);
    if (!listed) {
        qWarning().noquote() << "CellInstall::finishStopped |" << settings
                             << "does not read: the dictionaries staged in" << folder << "wait";
        return inPlace;
    }
    for (const QString& name : staged) {
        // Strips ".bin" (four characters): "abc.bin" gives id "abc".
        const QString id = name.chopped(int(strlen(kSuffix)));
        if (listed->contains(id)) {
            qWarning().noquote() << "CellInstall::finishStopped | install of" << id
                                 << "stopped after it was recorded: now in place";
            const QString path = cellFolder + "/" + name;
            // When the rename fails the staged file stays, and the rmdir below fails on the
            // non-empty folder, so the next start tries again.
            if (QDir().mkpath(cellFolder) && renameTo(folder + "/" + name, path)) inPlace.append(path);
        } else {
            qWarning().noquote() << "CellInstall::finishStopped | install of" << id
                                 << "stopped before it was recorded: undone";
            removeFile(folder + "/" + name);
        }
    }
    ::rmdir(QFile::encodeName(folder).constData());
    return inPlace;
}
