#include "settingsfilekeeper.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>

#include "settingsondisk.h"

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

// Empty, with `readable` false, when the file cannot be read so.
QMap<QString, QString> contentOn(int fd, QTextCodec* codec, bool* readable) {
    QMap<QString, QString> content;
    *readable = appcommon::readSettingsOnDisk(fd, codec,
                                              [&content](QSettings& reader) { content = contentOf(reader); });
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
    readSettingsOnDisk(fd, settings->iniCodec(), [&](QSettings& reader) {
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
