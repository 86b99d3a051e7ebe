#include "userfileswap.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <string>

#include "celllisting.h"
#include "sp_home.h"
#include "unreadableini.h"
#include "userfilenames.h"

namespace {

// A dangling link counts as there: a rename would replace it.
bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

bool renameTo(const QString& from, const QString& to, const char* caller) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return true;
    }
    qWarning().noquote() << caller << "| cannot move" << from << "to" << to << ":" << strerror(errno);
    return false;
}

// Gone, or never there.
bool removeFile(const QString& path, const char* caller) {
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
        return true;
    }
    qWarning().noquote() << caller << "| cannot remove" << path << ":" << strerror(errno);
    return false;
}

// Where an earlier version's logout left the account's copy in place, with
// no drop name on record: the copy that still matches its stamp goes. Any
// other file in place (one saved over the copy after the stamp, the input
// method saves at any time, or one whose stamp never went on record, a full
// disk, while that version showed the logout done) may hold the account's
// words as well as words the user typed later, and nothing tells them apart:
// it goes out of use, kept under a dated name, neither in use as the user's
// nor deleted.
bool removeEarlierCopy(const SwapJournal::Entry& entry) {
    if (!present(entry.file)) return true;
    if (!entry.copy.isEmpty() && UserFileSwap::stamp(entry.file) == entry.copy) {
        return removeFile(entry.file, "UserFileSwap::restore");
    }
    const QString kept = UserFileSwap::datedName(entry.file + ".unmatched", QDateTime::currentDateTime());
    if (!renameTo(entry.file, kept, "UserFileSwap::restore")) return false;
    qWarning().noquote() << "UserFileSwap::restore |" << entry.file
                         << "is not the account's copy on record and may hold the account's words:"
                         << "kept out of use as" << kept;
    return true;
}

// An empty file where nothing is; something already there counts as well.
bool createEmpty(const QString& path, const char* caller) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST) return true;
    qWarning().noquote() << caller << "| cannot create" << path << ":" << strerror(errno);
    return false;
}

// The file in place goes to its drop name in one rename: whatever the
// account's session left there (the module saves its words at any time) is
// out of use at once, and a file the module writes afterwards is a new one,
// the user's. Where there was none, an empty file marks the step as done.
bool dropCopy(const SwapJournal::Entry& entry) {
    if (present(entry.drop)) return true;
    if (present(entry.file)) return renameTo(entry.file, entry.drop, "UserFileSwap::restore");
    return createEmpty(entry.drop, "UserFileSwap::restore");
}

// Each cloud dictionary in the record's folder for them back over its name,
// then the folder, once empty. A folder no longer there was emptied and
// removed by an earlier run.
bool putBackCellDicts(const QString& aside, QStringList* back) {
    if (aside.isEmpty() || !QFileInfo(aside).isDir()) return true;
    const QString folder = QFileInfo(aside).path() + "/" + SwapJournal::kCellFolder;
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "UserFileSwap::restore | cannot create" << folder;
        return false;
    }
    bool allBack = true;
    for (const QString& name : QDir(aside).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder + "/" + name;
        if (renameTo(aside + "/" + name, path, "UserFileSwap::restore")) {
            if (back) back->append(path);
        } else {
            allBack = false;
        }
    }
    if (allBack && ::rmdir(QFile::encodeName(aside).constData()) != 0 && errno != ENOENT) {
        qWarning().noquote() << "UserFileSwap::restore | cannot remove" << aside << ":" << strerror(errno);
        return false;
    }
    return allBack;
}

// The account's settings are still in place: the user's copy is still aside,
// or, where the user had none, the account's has not gone to its drop name.
bool accountSettingsInPlace(const SwapJournal::Entry& settings) {
    if (!settings.aside.isEmpty()) return present(settings.aside);
    return !settings.drop.isEmpty() && !present(settings.drop);
}

// The account's cloud dictionaries, as its settings list them, out of the
// dictionary folder: those the user's settings list too stay (the user's own
// comes back over one the account fetched). A logout deletes the same ones
// (the module is told "delRes"), but only once its settings are back, so a
// stop before that would leave them in the folder unlisted, loaded at every
// start. Nothing goes while either list is not known.
bool removeAccountCellDicts(const SwapJournal& journal, QStringList* gone) {
    const SwapJournal::Entry* settings = journal.settingsEntry();
    if (journal.stage != SwapJournal::Logout || !settings || !accountSettingsInPlace(*settings)) return true;
    const std::optional<QSet<QString>> account = listedCellDicts(settings->file);
    // The user's settings list nothing where the user had none; one that does
    // not read whole lists none only because it lists nothing.
    const std::optional<QSet<QString>> user = settings->aside.isEmpty() ? QSet<QString>()
                                              : appcommon::iniFileReadsWhole(settings->aside)
                                                  ? listedCellDicts(settings->aside)
                                                  : std::nullopt;
    if (!account || !user) {
        qWarning().noquote() << "UserFileSwap::restore | the account's or the user's settings do not read:"
                             << "no cloud dictionary of the account's removed";
        return true;
    }
    const QString folder = QFileInfo(settings->file).path() + "/" + SwapJournal::kCellFolder;
    bool removed = true;
    for (const QString& id : *account - *user) {
        // Never a path that leaves the folder, whatever the account's file says.
        if (!userfiles::isSafeDictionaryId(id)) continue;
        const QString path = folder + "/" + id + ".bin";
        if (!present(path)) continue;
        qDebug().noquote() << "UserFileSwap::restore | the account's cloud dictionary" << path << "goes";
        if (removeFile(path, "UserFileSwap::restore")) {
            if (gone) gone->append(path);
        } else {
            removed = false;
        }
    }
    return removed;
}

}  // namespace

QString UserFileSwap::asideName(const QString& path, const QDateTime& now) {
    const QString backup = path + ".bak";
    return present(backup) ? datedName(backup, now) : backup;
}

QString UserFileSwap::home() {
    // The library's own rule, so both name the same folder.
    const std::optional<std::string> library = sp::find_home(sp::kHomeEmptyIsUnset);
    return library ? QFile::decodeName(QByteArray::fromStdString(*library)) : QString();
}

QString UserFileSwap::folder(const QString& home) { return home + "/" + userfiles::kFolder; }

QStringList UserFileSwap::paths(const QString& home) {
    QStringList paths;
    for (const char* file : userfiles::kFiles) paths.append(folder(home) + "/" + file);
    return paths;
}

QString UserFileSwap::settingsFile(const QString& home) { return paths(home).at(userfiles::kSettingsFile); }

QString UserFileSwap::datedName(const QString& backup, const QDateTime& now) {
    const QString base = backup + "." + now.toString("yyyyMMdd-hhmmss");
    QString name = base;
    for (int n = 1; present(name); ++n) {
        name = base + "-" + QString::number(n);
    }
    return name;
}

SwapJournal UserFileSwap::plan(const QString& home, const QDateTime& now) {
    SwapJournal journal;
    journal.stage = SwapJournal::Login;
    for (const QString& path : paths(home)) {
        journal.entries.append(
            {path, present(path) ? asideName(path, now) : QString(), QString(), QString()});
    }
    return journal;
}

bool UserFileSwap::moveAside(SwapJournal& journal, const QString& home, const QDateTime& now) {
    bool allMoved = true;
    for (SwapJournal::Entry& entry : journal.entries) {
        if (!present(entry.file)) {
            entry.aside.clear();
            continue;
        }
        if (entry.aside.isEmpty()) {
            // Named on record before it moves, as the files of the plan: a
            // stop after the rename must find where it went.
            entry.aside = asideName(entry.file, now);
            if (!journal.write(home)) {
                entry.aside.clear();
                allMoved = false;
                continue;
            }
        }
        if (!renameTo(entry.file, entry.aside, "UserFileSwap::moveAside")) {
            allMoved = false;
        }
    }
    return allMoved;
}

bool UserFileSwap::standInDictionary(const QString& home) {
    return createEmpty(paths(home).at(userfiles::kDictionaryFile), "UserFileSwap::standInDictionary");
}

QString UserFileSwap::stamp(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return QString();
    return QString::number(file.size()) + ":" + QString::fromLatin1(hash.result().toHex());
}

bool UserFileSwap::prepareLogout(SwapJournal& journal, const QString& home) {
    if (journal.stage == SwapJournal::Login) return true;  // no copy has come
    // Already under way, on record before anything moved: this version's
    // drop names, or an earlier version's stamps (or none, when it could not
    // write them). A file in place without a drop name may have been written
    // since that logout showed it done, so none is given now: restore keeps
    // it out of use.
    if (journal.stage == SwapJournal::Logout) return true;
    if (!removeDrops(home)) return false;
    for (SwapJournal::Entry& entry : journal.entries) {
        if (entry.aside.isEmpty()) entry.drop = SwapJournal::dropPath(entry.file);
    }
    journal.stage = SwapJournal::Logout;
    return journal.write(home);
}

QString UserFileSwap::cellFolder(const QString& home) {
    return folder(home) + "/" + SwapJournal::kCellFolder;
}

bool UserFileSwap::moveCellDictAside(SwapJournal& journal, const QString& home, const QString& file,
                                     const QDateTime& now) {
    if (journal.cellAside.isEmpty()) {
        // Named on record before the first one moves, as the user files are.
        journal.cellAside = asideName(cellFolder(home), now);
        if (!journal.write(home)) {
            journal.cellAside.clear();
            return false;
        }
    }
    if (!QDir().mkpath(journal.cellAside)) {
        qWarning().noquote() << "UserFileSwap::moveCellDictAside | cannot create" << journal.cellAside;
        return false;
    }
    return renameTo(file, journal.cellAside + "/" + QFileInfo(file).fileName(),
                    "UserFileSwap::moveCellDictAside");
}

bool UserFileSwap::restore(const SwapJournal& journal, QStringList* cellDicts, QStringList* cellsRemoved) {
    // A dictionary is known as the account's only while the account's
    // settings are in place: where one could not go, they stay for the next run.
    const bool cellsGone = removeAccountCellDicts(journal, cellsRemoved);
    bool allBack = cellsGone;
    for (const SwapJournal::Entry& entry : journal.entries) {
        if (!cellsGone && &entry == journal.settingsEntry()) continue;
        if (!entry.aside.isEmpty()) {
            // rename(2) replaces the account's copy in one step: the name never
            // points at nothing, and the set-aside file is never lost half-way.
            if (present(entry.aside) && !renameTo(entry.aside, entry.file, "UserFileSwap::restore")) {
                allBack = false;
            }
        } else if (!entry.drop.isEmpty()) {
            allBack = dropCopy(entry) && allBack;
        } else if (journal.stage == SwapJournal::Logout) {
            allBack = removeEarlierCopy(entry) && allBack;
        }
    }
    return putBackCellDicts(journal.cellAside, cellDicts) && allBack;
}

bool UserFileSwap::finish(const QString& home) {
    // The record first: while it names the drop names, a copy missing there
    // would mean that the file in place is still the account's.
    if (!SwapJournal::remove(home)) return false;
    removeDrops(home);
    return true;
}

bool UserFileSwap::removeDrops(const QString& home) {
    bool removed = true;
    for (const QString& path : paths(home)) {
        removed = removeFile(SwapJournal::dropPath(path), "UserFileSwap::removeDrops") && removed;
    }
    return removed;
}
