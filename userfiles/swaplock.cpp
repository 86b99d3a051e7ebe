/*
 * Opens "account-swap.lock" in the user files' folder, creating it readable only by its owner, and
 * takes a one-byte open-file-description write lock on the byte the part names, waiting for it or
 * not. Each result owns its descriptor and reports Held, Busy when another holder has that byte,
 * or Unavailable when the file cannot be opened or locking fails otherwise. A move hands the
 * descriptor over and leaves the source Unavailable, so only one object ever closes it.
 */
#include "swaplock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "userfilenames.h"
#include "userfileswap.h"

SwapLock::SwapLock(SwapLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, Unavailable)) {}

SwapLock& SwapLock::operator=(SwapLock&& other) noexcept {
    if (this != &other) {
        // Drops any lock this object already holds before taking the other's, so that descriptor
        // is not leaked.
        release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, Unavailable);
    }
    return *this;
}

void SwapLock::release() {
    // Closing the file's only descriptor ends its locks.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = Unavailable;
}

SwapLock SwapLock::wait(const QString& home, Part part) { return lock(home, part, true); }

SwapLock SwapLock::take(const QString& home, Part part) { return lock(home, part, false); }

SwapLock SwapLock::lock(const QString& home, Part part, bool wait) {
    SwapLock held;
    const QString folder = UserFileSwap::folder(home);
    const QString path = folder + "/" + userfiles::kLockFile;
    held.fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (held.fd_ < 0) {
        // No folder: no user file to move, and nobody moving one.
        if (QFileInfo(folder).isDir()) {
            qWarning().noquote() << "SwapLock | cannot open" << path << ":" << strerror(errno)
                                 << ", going on without it";
        }
        return held;
    }
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    // The part's value is the byte offset, so each part locks on its own byte; for example,
    // Installs locks only byte 2 and never blocks a Swap holder.
    range.l_start = part;
    range.l_len = 1;
    int rc;
    // A signal can interrupt the call, mostly while it waits, so EINTR retries instead of counting
    // as a failure.
    while ((rc = ::fcntl(held.fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        held.state_ = Held;
        return held;
    }
    // errno is saved first because release() calls close, which may overwrite it.
    const int error = errno;
    held.release();
    if (error == EAGAIN || error == EACCES) {
        held.state_ = Busy;
    } else {
        qWarning().noquote() << "SwapLock | cannot lock" << path << ":" << strerror(error)
                             << ", going on without it";
    }
    return held;
}
