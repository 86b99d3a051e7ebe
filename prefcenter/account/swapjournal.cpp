/*
 * Reads, writes and removes the swap record as "key=value" lines. write stores only file names;
 * parse joins them back to the folder and accepts only the three user file names as keys and
 * set-aside names under the folder. read sorts what it finds into None, Ok or Damaged, and clears
 * its output on any failure. remove also clears temporaries left by a stopped atomic write.
 */
#include "swapjournal.h"

#include <string.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <string>

#include "sp_atomic_file.h"

namespace {

const char kName[] = "account-swap.journal";
// Indexed by Stage's value, so the order must match the enum; parse and write both go through this
// table.
const char* const kStages[] = {"login", "fetch", "in", "logout"};
// The only keys a file line may have; any other key makes the record unreadable.
const char* const kFiles[] = {"usercustom.bin", "userdict.bin", "inputmethod.ini"};
// Far more than a record of three lines ever holds.
const qint64 kMaxBytes = 4096;

QString folderOf(const QString& home) { return home + "/.config/tavrin"; }

bool isUserFile(const QString& name) {
    for (const char* file : kFiles) {
        if (name == file) return true;
    }
    return false;
}

// Only a name this program gives a set-aside file: "<file>.bak", or that
// with a suffix, never a path that leads out of the folder.
bool isAsideName(const QString& file, const QString& aside) {
    // An empty value stands for "the user had none". Otherwise the value must begin with
    // "<key>.bak" and hold no "/": for the key "userdict.bin", "userdict.bin.bak2" passes, while
    // "../x" and "usercustom.bin.bak" fail.
    return aside.isEmpty() || (aside.startsWith(file + ".bak") && !aside.contains('/'));
}

// Blank lines are skipped; a line with no "=", or with "=" first, fails. Each stage line must name
// a known stage, and the last one wins. True needs at least one stage line; file lines are
// appended as met, duplicates included.
bool parse(const QByteArray& text, const QString& folder, SwapJournal* out) {
    const QList<QByteArray> lines = text.split('\n');
    bool staged = false;
    for (const QByteArray& raw : lines) {
        if (raw.isEmpty()) continue;
        const QString line = QString::fromUtf8(raw);
        const int eq = line.indexOf('=');
        if (eq <= 0) return false;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == "stage") {
            staged = false;
            for (int s = SwapJournal::Login; s <= SwapJournal::Logout; ++s) {
                if (value == kStages[s]) {
                    out->stage = SwapJournal::Stage(s);
                    staged = true;
                }
            }
            if (!staged) return false;
        } else if (isUserFile(key) && isAsideName(key, value)) {
            // Both names become full paths in the folder; an empty value stays an empty aside.
            out->entries.append({folder + "/" + key, value.isEmpty() ? QString() : folder + "/" + value});
        } else {
            return false;
        }
    }
    return staged;
}

}  // namespace

const char* SwapJournal::stageName(Stage stage) { return kStages[stage]; }

QString SwapJournal::path(const QString& home) { return folderOf(home) + "/" + kName; }

SwapJournal::Read SwapJournal::read(const QString& home, SwapJournal* out) {
    QFile file(path(home));
    // Neither a file nor a dangling link: no record, and `out` is left untouched.
    if (!file.exists() && !QFileInfo(file.fileName()).isSymLink()) return Read::None;
    *out = SwapJournal();
    // A link, a non-regular file, an unopenable file, one over 4096 bytes or unparsable text all
    // give Damaged. `out` is reset so that no half-parsed entries remain.
    if (!QFileInfo(file.fileName()).isFile() || QFileInfo(file.fileName()).isSymLink() ||
        !file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes ||
        !parse(file.read(kMaxBytes), folderOf(home), out)) {
        qWarning().noquote() << "SwapJournal::read |" << file.fileName()
                             << "is not a record of a swap of the user files, left alone";
        *out = SwapJournal();
        return Read::Damaged;
    }
    return Read::Ok;
}

bool SwapJournal::write(const QString& home) const {
    // Only the last path component of each path is written, which is what parse later joins back
    // to the folder.
    QByteArray text = QByteArray("stage=") + kStages[stage] + "\n";
    for (const Entry& entry : entries) {
        text += QFileInfo(entry.file).fileName().toUtf8() + "=" +
                (entry.aside.isEmpty() ? QByteArray() : QFileInfo(entry.aside).fileName().toUtf8()) + "\n";
    }
    // Synced with its folder, refused over anything but a regular file, and created with mode
    // 0600.
    sp::AtomicWriteOptions options;
    options.sync_folder = true;
    options.regular_only = true;
    options.new_file_mode = 0600;
    std::string error;
    if (sp::write_file_atomically(QFile::encodeName(path(home)).toStdString(), text.toStdString(), options,
                                  &error) == sp::kAtomicWriteOk) {
        return true;
    }
    qWarning().noquote() << "SwapJournal::write | cannot write" << path(home) << ":"
                         << QString::fromStdString(error);
    return false;
}

bool SwapJournal::remove(const QString& home) {
    // This program is the only writer, one operation at a time: a temporary
    // still there is left by a write that was stopped.
    const QDir folder(folderOf(home));
    // Leftover temporaries of the atomic write are unlinked, and failures here are ignored.
    for (const QString& temp : folder.entryList({QString(kName) + ".tmp.*"}, QDir::Files | QDir::System)) {
        ::unlink(QFile::encodeName(folder.filePath(temp)).constData());
    }
    // A record already gone (ENOENT) counts as removed.
    if (::unlink(QFile::encodeName(path(home)).constData()) == 0 || errno == ENOENT) {
        return true;
    }
    qWarning().noquote() << "SwapJournal::remove | cannot remove" << path(home) << ":" << strerror(errno);
    return false;
}
