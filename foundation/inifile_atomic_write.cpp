/*
 * Replaces a file's whole content by writing a temporary file beside the real target and renaming
 * it over that target. writeFileAtomically follows a symbolic link to the file it names and
 * refuses an existing target that is not a regular file. It then creates the temporary file
 * exclusively, copies the old mode (and owner, when running as root), writes every byte, fsyncs
 * and closes it, and renames it. Any failure unlinks the temporary file and leaves the message in
 * *error. After the rename the folder is synced so the new entry reaches the disk.
 */
#include "inifile_atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace inifile {

namespace {

std::string sysError(const char* what) { return std::string(what) + ": " + strerror(errno); }

// Where the bytes must land: the file a symbolic link points to, else the path.
std::string resolveTarget(const std::string& path) {
    struct stat st;
    // lstat, not stat, so a link is seen as a link; a path that is no link, or cannot be examined,
    // is written where it stands.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;  // dangling link: replace the link itself
    std::string resolved(real);
    free(real);
    return resolved;
}

std::string folderOf(const std::string& path) {
    // Examples: "a/b.ini" gives "a", "b.ini" gives "." and "/b.ini" gives "/".
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Created with O_EXCL and mode 0666 so a brand-new file gets the usual umask-based
// permissions, as a plain create would.
int createTemp(const std::string& target, std::string* tempPath) {
    static std::atomic<unsigned> counter{0};
    // Up to 100 names are tried. Only EEXIST leads to another attempt; any other error returns -1
    // at once with errno still set for sysError.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempPath = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
                    std::to_string(random() % 100000);
        int fd = ::open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void keepOwnerAndMode(int fd, const struct stat& old) {
    ::fchmod(fd, old.st_mode & 07777);
    if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) == 0) {
        ::fchmod(fd, old.st_mode & 07777);  // chown clears set-id bits
    }
}

void syncFolder(const std::string& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& data, std::string* error) {
    if (path.empty()) {
        *error = "empty path";
        return false;
    }
    const std::string target = resolveTarget(path);
    struct stat old;
    // stat follows links. When there is no old file, the new one keeps the mode that createTemp
    // gave it.
    bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) {
        *error = "not a regular file";
        return false;
    }

    std::string tempPath;
    int fd = createTemp(target, &tempPath);
    if (fd < 0) {
        *error = sysError("create temporary file");
        return false;
    }
    if (hadOld) keepOwnerAndMode(fd, old);
    bool ok = writeAll(fd, data);
    if (!ok) *error = sysError("write");
    // Data is flushed before the rename, so the name never points at content that is not yet on
    // disk.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        *error = sysError("fsync");
    }
    // A close error still fails the write, but the "&& ok" keeps the message of the first failure.
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = sysError("close");
    }
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        *error = sysError("rename");
    }
    // This is reached on a failed rename too, so the target keeps its old content and no temporary
    // file stays behind.
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

}  // namespace inifile
