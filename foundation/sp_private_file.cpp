#include "sp_private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sp_path.h"

namespace sp {

namespace {

// Checked on the opened descriptor, so a name swapped after the check changes nothing.
// The owner's own bits are kept (a read-only file stays so).
bool keepPrivate(int fd, bool folder) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 077) == 0) return true;
    return ::fchmod(fd, st.st_mode & 07700) == 0;
}

}  // namespace

bool make_private_folder(const std::string& path) {
    if (path.empty()) return false;
    // A failure shows when the folder is opened below.
    create_directory(path.c_str(), false, true, 0700);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = keepPrivate(fd, true);
    ::close(fd);
    return ok;
}

bool make_private_file(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = keepPrivate(fd, false);
    ::close(fd);
    return ok;
}

}  // namespace sp
