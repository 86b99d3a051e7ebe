#include "swapjournal.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cerrno>
#include <string>

#include "sp_atomic_file.h"
#include "userfilenames.h"

namespace {

const char* const kStages[] = {"login", "fetch", "in", "logout"};
// Far more than a record of a few short lines ever holds.
const qint64 kMaxBytes = 4096;

QString folderOf(const QString& home) { return home + "/" + userfiles::kFolder; }

bool isUserFile(const QString& name) {
    for (const char* file : userfiles::kFiles) {
        if (name == file) return true;
    }
    return false;
}

// Only a name this program gives a set-aside file: "<file>.bak", or that
// with a suffix, never a path that leads out of the folder.
bool isAsideName(const QString& file, const QString& aside) {
    return aside.isEmpty() || (aside.startsWith(file + ".bak") && !aside.contains('/'));
}

// A record keeps room for the longest one a swap goes on to (a logout's, with
// three drop names, dated set-aside names and the dictionaries' dated folder,
// under 300 bytes): the line "room=" with a filler,
// before the closing line, pads it to this size. A later record then fits
// within the file, and can be written there when the disk is full.
const int kRecordBytes = 512;
const char kRoomKey[] = "room=";

const char kCopyPrefix[] = "copy.";
const char kDropPrefix[] = "drop.";
const char kClosing[] = "end";

struct Lines {
    bool staged = false;
    bool closed = false;
    int others = 0;                 // lines the earlier form never held
    QMap<QString, QString> copies;  // file name: stamp
    QMap<QString, QString> drops;   // file name: drop name
};

// A "drop." line names the one drop name of one of the files.
bool parseDrop(const QString& key, const QString& value, Lines* seen) {
    const QString file = key.mid(int(strlen(kDropPrefix)));
    if (!isUserFile(file) || value != file + userfiles::kDropSuffix || seen->drops.contains(file))
        return false;
    seen->drops.insert(file, value);
    return true;
}

// One "key=value" line into `out`; false when the line makes the record one
// this program must not follow.
bool parseLine(const QString& line, const QString& folder, SwapJournal* out, Lines* seen) {
    const int eq = line.indexOf('=');
    if (eq <= 0) return false;
    const QString key = line.left(eq), value = line.mid(eq + 1);
    // A path or a padded name is no key of any version: beside a file's own
    // line it may name the same file, and which of the two stands is not known.
    if (key.contains('/') || key != key.trimmed()) return false;
    if (key == "stage") {
        if (seen->staged) return false;
        for (int s = SwapJournal::Login; s <= SwapJournal::Logout; ++s) {
            if (value == kStages[s]) {
                out->stage = SwapJournal::Stage(s);
                seen->staged = true;
            }
        }
        return seen->staged;
    }
    if (isUserFile(key)) {
        const QString file = folder + "/" + key;
        for (const SwapJournal::Entry& entry : out->entries) {
            if (entry.file == file) return false;
        }
        if (!isAsideName(key, value)) return false;
        out->entries.append({file, value.isEmpty() ? QString() : folder + "/" + value, QString(), QString()});
        return true;
    }
    if (key.startsWith(kCopyPrefix)) {
        // Two stamps for one file: which copy that logout meant is not known.
        const QString file = key.mid(int(strlen(kCopyPrefix)));
        if (seen->copies.contains(file)) return false;
        seen->copies.insert(file, value);
    }
    if (key.startsWith(kDropPrefix) && !parseDrop(key, value, seen)) return false;
    if (key == SwapJournal::kCellFolder) {
        if (!out->cellAside.isEmpty() || value.isEmpty() || !isAsideName(key, value)) return false;
        out->cellAside = folder + "/" + value;
    }
    ++seen->others;
    return true;
}

bool parse(const QByteArray& text, const QString& folder, SwapJournal* out) {
    // Every line of a whole record ends with a line break, the last included.
    if (!text.endsWith('\n')) return false;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    Lines seen;
    for (const QByteArray& raw : lines) {
        if (seen.closed) return false;
        if (raw == kClosing) {
            seen.closed = true;
        } else if (!parseLine(QString::fromUtf8(raw), folder, out, &seen)) {
            return false;
        }
    }
    if (!seen.staged) return false;
    // Every record names the three files; without the closing line, only the
    // earlier form is whole, which wrote nothing else.
    if (out->entries.size() != 3 || (!seen.closed && seen.others != 0)) return false;
    for (SwapJournal::Entry& entry : out->entries) {
        if (!entry.aside.isEmpty()) continue;
        const QString name = QFileInfo(entry.file).fileName();
        entry.copy = seen.copies.value(name);
        if (seen.drops.contains(name)) entry.drop = SwapJournal::dropPath(entry.file);
    }
    return true;
}

}  // namespace

const char* SwapJournal::stageName(Stage stage) { return kStages[stage]; }

const SwapJournal::Entry* SwapJournal::settingsEntry() const {
    for (const Entry& entry : entries) {
        if (QFileInfo(entry.file).fileName() == userfiles::kFiles[userfiles::kSettingsFile]) return &entry;
    }
    return nullptr;
}

QString SwapJournal::dropPath(const QString& file) { return file + userfiles::kDropSuffix; }

QString SwapJournal::path(const QString& home) { return folderOf(home) + "/" + userfiles::kJournal; }

namespace {

// The record's bytes; false when it is not a regular file (a link, a folder,
// a pipe: never followed or waited on) or larger than a record can be.
bool readRecord(const QString& path, QByteArray* text, bool* there) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    *there = fd >= 0 || errno != ENOENT;
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxBytes;
    if (ok) {
        text->resize(int(st.st_size));
        ok = ::read(fd, text->data(), size_t(text->size())) == text->size();
    }
    ::close(fd);
    return ok;
}

}  // namespace

SwapJournal::Read SwapJournal::read(const QString& home, SwapJournal* out) {
    *out = SwapJournal();
    QByteArray text;
    bool there = false;
    if (readRecord(path(home), &text, &there) && parse(text, folderOf(home), out)) {
        return Read::Ok;
    }
    *out = SwapJournal();
    if (!there) return Read::None;
    qWarning().noquote() << "SwapJournal::read |" << path(home)
                         << "is not a whole record of a swap of the user files";
    return Read::Damaged;
}

QByteArray SwapJournal::text(qint64 size) const {
    QByteArray text = QByteArray("stage=") + kStages[stage] + "\n";
    // The stamps and the dictionaries' folder before the file lines: a record
    // cut after its file lines then reads as the earlier form only when it
    // holds neither.
    if (!cellAside.isEmpty())
        text += QByteArray(SwapJournal::kCellFolder) + "=" + QFileInfo(cellAside).fileName().toUtf8() + "\n";
    for (const Entry& entry : entries) {
        const QByteArray name = QFileInfo(entry.file).fileName().toUtf8();
        if (!entry.copy.isEmpty()) text += kCopyPrefix + name + "=" + entry.copy.toUtf8() + "\n";
        if (!entry.drop.isEmpty()) {
            text += kDropPrefix + name + "=" + QFileInfo(entry.drop).fileName().toUtf8() + "\n";
        }
    }
    for (const Entry& entry : entries) {
        text += QFileInfo(entry.file).fileName().toUtf8() + "=" +
                (entry.aside.isEmpty() ? QByteArray() : QFileInfo(entry.aside).fileName().toUtf8()) + "\n";
    }
    // Every reader skips a key it does not know, so the room line reads as nothing.
    const qint64 filler = size - text.size() - qint64(strlen(kRoomKey) + 1 + strlen(kClosing) + 1);
    if (size > 0) text += kRoomKey + QByteArray(int(qMax<qint64>(filler, 0)), 'x') + "\n";
    return text + kClosing + "\n";
}

bool SwapJournal::write(const QString& home) const {
    sp::AtomicWriteOptions options;
    options.sync_folder = true;
    options.regular_only = true;
    options.new_file_mode = 0600;
    std::string error;
    if (sp::write_file_atomically(QFile::encodeName(path(home)).toStdString(),
                                  text(kRecordBytes).toStdString(), options, &error) == sp::kAtomicWriteOk) {
        return true;
    }
    qWarning().noquote() << "SwapJournal::write | cannot write" << path(home) << ":"
                         << QString::fromStdString(error);
    // A full disk has no room for a second file, but the record there has
    // room for this one.
    if (!rewriteInPlace(home)) return false;
    qWarning().noquote() << "SwapJournal::write |" << path(home) << "rewritten within its own size";
    return true;
}

bool SwapJournal::rewriteInPlace(const QString& home) const {
    const std::string name = QFile::encodeName(path(home)).toStdString();
    struct stat st;
    std::string error = "no record of its own there";
    if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        QByteArray bytes = text(st.st_size);
        // An earlier version's record keeps no room: one no longer fits without it.
        if (bytes.size() != st.st_size) bytes = text(0);
        if (sp::write_file_within(name, bytes.toStdString(), false, &error) == sp::kAtomicWriteOk)
            return true;
    }
    qWarning().noquote() << "SwapJournal::rewriteInPlace | cannot rewrite" << path(home) << ":"
                         << QString::fromStdString(error);
    return false;
}

bool SwapJournal::remove(const QString& home) {
    // This program is the only writer, one operation at a time: a temporary
    // still there is left by a write that was stopped.
    const QDir folder(folderOf(home));
    for (const QString& temp :
         folder.entryList({QString(userfiles::kJournal) + ".tmp.*"}, QDir::Files | QDir::System)) {
        ::unlink(QFile::encodeName(folder.filePath(temp)).constData());
    }
    if (::unlink(QFile::encodeName(path(home)).constData()) == 0 || errno == ENOENT) {
        return true;
    }
    qWarning().noquote() << "SwapJournal::remove | cannot remove" << path(home) << ":" << strerror(errno);
    return false;
}
