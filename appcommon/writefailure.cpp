/*
 * Checks, in order: the folder's file-system query, a read-only mount, write permission on the
 * folder and then on the existing file, and less than 64 KiB of free room. The first check that
 * fails gives the system's own text for that error. When none fails, a fixed general message is
 * returned.
 */
#include "writefailure.h"

#include <errno.h>
#include <string.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace appcommon {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(strerror(error)); }

// Less room than this is as good as none for a settings or phrase file.
constexpr unsigned long long kNearlyFull = 64 * 1024;

}  // namespace

QString writeFailureReason(const QString& path) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct statvfs fs;
    if (statvfs(folder.constData(), &fs) != 0) {
        return systemText(errno);
    }
    if (fs.f_flag & ST_RDONLY) {
        return systemText(EROFS);
    }
    if (access(folder.constData(), W_OK) != 0) {
        return systemText(errno);
    }
    if (info.exists() && access(QFile::encodeName(path).constData(), W_OK) != 0) {
        return systemText(errno);
    }
    // f_bavail counts the blocks free to an unprivileged writer, in units of f_frsize. For
    // example, 10 blocks of 4096 bytes is 40960 bytes, which is under the limit and reported as a
    // full disk.
    if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kNearlyFull) {
        return systemText(ENOSPC);
    }
    return QString::fromUtf8("写入时出错");
}

}  // namespace appcommon
