#include "settingsfilekeeper.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>
#include <atomic>
#include <functional>

namespace {

bool statOf(const QString& path, struct stat* st) {
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Qt reads back a quoted text with a comma as one text, and one without
// quotes as a list; either is the same line of the file.
QString textOf(const QVariant& value) {
    return value.type() == QVariant::StringList ? value.toStringList().join(',') : value.toString();
}

QMap<QString, QString> contentOf(QSettings& settings) {
    QMap<QString, QString> out;
    for (const QString& key : settings.allKeys()) out.insert(key, textOf(settings.value(key)));
    return out;
}

// A copy of the open file's bytes in memory, stamped with a time no earlier
// copy of this process had: Qt keeps what it read of a path and, for a reader
// with nothing to write, reads again only when the size or time differs, and
// two saves of one size within one tick of the file clock differ in neither.
// The descriptor's name is used again and again, so the copy must differ in
// time. -1 when no copy can be made.
int freshCopyOf(int fd) {
    static std::atomic<long> copies{0};
    const int copy = ::memfd_create("settings-read-back", MFD_CLOEXEC);
    if (copy < 0) return -1;
    char buffer[8192];
    ssize_t got = 0;
    off_t at = 0;
    for (;;) {
        got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || ::write(copy, buffer, static_cast<size_t>(got)) != got) break;
        at += got;
    }
    const struct timespec stamp = {copies.fetch_add(1) + 1, 0};
    const struct timespec times[2] = {stamp, stamp};
    if (got != 0 || ::futimens(copy, times) != 0) {
        ::close(copy);
        return -1;
    }
    return copy;
}

// Runs `read` on a reader of what the file holds on the disk now, read
// through the open file: Qt's objects on one path share what was last read
// or written, and read again only when the size or time differs from what
// they wrote. False when the open file cannot be copied or named (no /proc).
// Read with the writer's text codec: its texts are in the file as that codec
// wrote them.
bool readOnDisk(int fd, QTextCodec* codec, const std::function<void(QSettings&)>& read) {
    const int copy = freshCopyOf(fd);
    const QString alias = QString("/proc/self/fd/%1").arg(copy);
    const bool readable = copy >= 0 && ::access(QFile::encodeName(alias).constData(), R_OK) == 0;
    if (readable) {
        QSettings reader(alias, QSettings::IniFormat);
        if (codec) reader.setIniCodec(codec);
        read(reader);
    }
    if (copy >= 0) ::close(copy);
    return readable;
}

// Empty, with `readable` false, when the file cannot be read so.
QMap<QString, QString> contentOn(int fd, QTextCodec* codec, bool* readable) {
    QMap<QString, QString> content;
    *readable = readOnDisk(fd, codec, [&content](QSettings& reader) { content = contentOf(reader); });
    return content;
}

// Qt writes these as their text and reads them back as that text.
bool comparedAsText(const QVariant& value) {
    switch (value.type()) {
        case QVariant::String:
        case QVariant::Bool:
        case QVariant::Int:
        case QVariant::UInt:
        case QVariant::LongLong:
        case QVariant::ULongLong:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace appcommon {

SettingsFileKeeper::SettingsFileKeeper(const QString& path) : m_target(path) {
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real) return;  // no file yet: nothing to keep
    m_target = QFile::decodeName(real);
    ::free(real);
    m_kept = m_target + kKeptNameInfix + QString::number(::getpid());
    const QByteArray kept = QFile::encodeName(m_kept);
    ::unlink(kept.constData());  // left by a stopped program that had this pid
    struct stat st;
    if (::link(QFile::encodeName(m_target).constData(), kept.constData()) != 0 || !statOf(m_kept, &st)) {
        qWarning().noquote() << "SettingsFileKeeper | no second name for" << m_target
                             << "before the save; a save cut short cannot be undone";
        m_kept.clear();
        return;
    }
    m_keptInode = st.st_ino;
}

SettingsFileKeeper::~SettingsFileKeeper() {
    if (!m_kept.isEmpty()) ::unlink(QFile::encodeName(m_kept).constData());
}

bool SettingsFileKeeper::wholeOnDisk(QSettings* settings) {
    const QByteArray target = QFile::encodeName(m_target);
    const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat now;
    if (fd < 0 || ::fstat(fd, &now) != 0 || (!m_kept.isEmpty() && now.st_ino == m_keptInode)) {
        if (fd >= 0) ::close(fd);
        return true;  // nothing written, or nothing there to judge
    }
    // What Qt wrote to this one file, without the fallback files the settings
    // object merges in. (A second object on the path would share it, but reads
    // an empty file again and so learns nothing.)
    const bool fallbacks = settings->fallbacksEnabled();
    settings->setFallbacksEnabled(false);
    const QMap<QString, QString> written = contentOf(*settings);
    settings->setFallbacksEnabled(fallbacks);
    bool readable = false;
    const QMap<QString, QString> read = contentOn(fd, settings->iniCodec(), &readable);
    ::close(fd);
    if (!readable || read == written) return true;
    bool putBack = false;
    struct stat again;
    if (!m_kept.isEmpty() && statOf(m_target, &again) && again.st_ino == now.st_ino) {
        putBack = ::rename(QFile::encodeName(m_kept).constData(), target.constData()) == 0;
        // A reader that looked at the cut file meanwhile sees a newer file again.
        if (putBack) ::utimensat(AT_FDCWD, target.constData(), nullptr, 0);
    }
    if (putBack) m_kept.clear();
    qWarning().noquote() << QString(
                                "SettingsFileKeeper::wholeOnDisk | %1 was cut short by a save (%2 of %3 keys "
                                "read back): %4")
                                .arg(m_target)
                                .arg(read.size())
                                .arg(written.size())
                                .arg(putBack ? "the file as it was is back"
                                             : "the file as it was could not be put back");
    // Nothing is pending: the object reads the file as it is now (its size or
    // time differs from the cut one's).
    settings->sync();
    return false;
}

void SettingsFileKeeper::settlePending(QSettings* settings) {
    settings->sync();
    wholeOnDisk(settings);
}

bool fileHoldsAlready(QSettings* settings, const QVector<QPair<QString, QVariant>>& values) {
    for (const auto& entry : values) {
        if (!comparedAsText(entry.second)) return false;
    }
    const int fd =
        ::open(QFile::encodeName(settings->fileName()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool held = false;
    readOnDisk(fd, settings->iniCodec(), [&](QSettings& reader) {
        held = reader.status() == QSettings::NoError;
        for (const auto& entry : values) {
            if (!held) break;
            // A list (a text with commas Qt did not quote) is not the text it would write.
            const QVariant onDisk = reader.value(entry.first);
            held = onDisk.type() == QVariant::String && onDisk.toString() == entry.second.toString();
        }
    });
    ::close(fd);
    return held;
}

}  // namespace appcommon
