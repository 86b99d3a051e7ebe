#include "settingsondisk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <atomic>

namespace appcommon {

namespace {

// A copy of the open file's bytes in memory, stamped with a time no earlier
// copy of this process had: the descriptor's name is used again and again,
// and Qt, which keeps what it read of a name, must read each copy anew. -1
// when no copy can be made.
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

}  // namespace

bool readSettingsOnDisk(int fd, QTextCodec* codec, const std::function<void(QSettings&)>& read) {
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

bool readSettingsOnDisk(const QString& path, const std::function<void(QSettings&)>& read) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool copied = readSettingsOnDisk(fd, nullptr, read);
    ::close(fd);
    if (!copied) {
        QSettings reader(path, QSettings::IniFormat);
        read(reader);
    }
    return true;
}

}  // namespace appcommon
