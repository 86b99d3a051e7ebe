#include "settingsfilesave.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <chrono>
#include <thread>

#include "settingsfilekeeper.h"
#include "sp_atomic_file.h"
#include "sp_private_file.h"

namespace {

// Qt creates its lock file and writes its owner into it in one go: an empty
// file this old was left by a program stopped in between.
constexpr auto kLockWriteMoment = std::chrono::milliseconds(200);

// Qt's lock file: the owner's pid on the first line, then its application
// name and host.
bool namesOwner(const QByteArray& content) {
    const int end = content.indexOf('\n');
    if (end <= 0) return false;
    bool number = false;
    return content.left(end).toLongLong(&number) > 0 && number;
}

QByteArray readSome(int fd) {
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// A file time still to come (the clock was set back since it was written)
// counts as now, so the wait for the owner's write never outlasts its moment.
std::chrono::milliseconds ageOf(const struct stat& st) {
    const auto changed =
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(now - changed),
                    std::chrono::milliseconds(0));
}

bool sameFile(const struct stat& a, const QByteArray& path) {
    struct stat b;
    return ::lstat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Qt's temporary copy: "<name>." and six random letters of either case. A
// name of the user's such as "<name>.backup" is all lower case and stays (one
// of Qt's in 64 stays too, harmless).
bool isQtTemporary(const QString& entry, const QString& name) {
    if (entry.size() != name.size() + 7 || !entry.startsWith(name + '.')) return false;
    bool capital = false;
    for (const QChar c : entry.midRef(name.size() + 1)) {
        if (c >= 'A' && c <= 'Z') {
            capital = true;
        } else if (c < 'a' || c > 'z') {
            return false;
        }
    }
    return capital;
}

// The second name a save of a program that is gone kept: the file as it was
// before a save that ended, one way or another.
bool isKeptByStoppedSave(const QString& entry, const QString& name) {
    const QString head = name + appcommon::kKeptNameInfix;
    if (!entry.startsWith(head)) return false;
    bool number = false;
    const qlonglong pid = entry.midRef(head.size()).toLongLong(&number);
    return number && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

namespace appcommon {

bool takeOverAbandonedLock(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat st;
    // A live owner holds Qt's lock on the file; one that is gone holds nothing.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && !namesOwner(readSome(fd))) {
        const auto age = ageOf(st);
        if (age < kLockWriteMoment) std::this_thread::sleep_for(kLockWriteMoment - age);
        // Held by us meanwhile: a taker would have written its owner by now.
        if (!namesOwner(readSome(fd)) && sameFile(st, path)) removed = ::unlink(path.constData()) == 0;
    }
    ::close(fd);
    if (removed) {
        qWarning().noquote() << "appcommon::takeOverAbandonedLock |" << lockPath
                             << "was left by a program that is gone; taken over";
    }
    return removed;
}

int removeStoppedSaveLeftovers(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    int removed = sp::remove_stale_temps_in(QFile::encodeName(folder).toStdString());
    QLockFile lock(path + ".lock");
    if (!lock.tryLock(0)) return removed;
    const QString name = info.fileName();
    const QStringList entries =
        QDir(folder).entryList({name + ".*"}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if ((isQtTemporary(entry, name) || isKeptByStoppedSave(entry, name)) &&
            QFile::remove(folder + '/' + entry)) {
            ++removed;
        }
    }
    lock.unlock();
    if (removed > 0) {
        qWarning().noquote() << "appcommon::removeStoppedSaveLeftovers |" << removed
                             << "temporary files of stopped saves removed beside" << path;
    }
    return removed;
}

void prepareSettingsSave(const QString& path) {
    const QFileInfo info(path);
    sp::make_private_folder(QFile::encodeName(info.absolutePath()).toStdString());
    sp::make_private_file(QFile::encodeName(path).toStdString());
    takeOverAbandonedLock(path + ".lock");
    removeStoppedSaveLeftovers(path);
}

}  // namespace appcommon
