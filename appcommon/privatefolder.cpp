#include "privatefolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sp_path.h"

namespace {

// Checked on the opened descriptor, so a name swapped after the check changes nothing.
bool keepPrivate(int fd, mode_t mode, bool folder) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 077) == 0) return true;
    return ::fchmod(fd, mode) == 0;
}

}  // namespace

bool makePrivateFolder(const std::string& path) {
    if (path.empty()) return false;
    // A failure shows when the folder is opened below.
    sp::create_directory(path.c_str(), false, true, 0700);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = keepPrivate(fd, 0700, true);
    ::close(fd);
    return ok;
}

bool makePrivateFile(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = keepPrivate(fd, 0600, false);
    ::close(fd);
    return ok;
}
