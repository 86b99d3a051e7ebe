/*
 * Finds a per-user folder that only the user can write and takes a non-blocking exclusive flock on
 * "<name>.lock" inside it. lockFolder chooses the runtime folder first and falls back to one under
 * the home folder. claim opens the lock file and, once it holds the lock, leaves the descriptor
 * open. claimSingleInstance turns the three possible claim results into one answer: start the
 * program or not.
 */
#include "singleinstance.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDebug>

#include "privatefolder.h"
#include "sp_home.h"

namespace SingleInstance {

// The runtime folder is tried first. If it is null, relative, or cannot be made private, the home
// fallback is used. For example, runtime "run/user" with home "/h" gives "/h/.cache/tavrin/run".
std::string lockFolderFor(const char* runtime, const std::string& home) {
    // A relative folder would depend on where the program was started.
    if (runtime && runtime[0] == '/') {
        const std::string folder = std::string(runtime) + "/tavrin";
        if (makePrivateFolder(folder)) return folder;
    }
    if (home.empty() || home[0] != '/') return std::string();
    const std::string folder = home + "/.cache/tavrin/run";
    return makePrivateFolder(folder) ? folder : std::string();
}

std::string lockFolder() {
    const std::string home = sp::home_dir(std::string(), sp::kHomePasswordFirst);
    return lockFolderFor(getenv("XDG_RUNTIME_DIR"), home);
}

InstanceClaim claim(const std::string& folder, const std::string& name) {
    // A name containing '/' would put the lock file outside `folder`, so it gets the same answer
    // as a missing folder.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return InstanceClaim::NoPlace;
    const std::string path = folder + "/" + name + ".lock";
    // O_NOFOLLOW makes the open fail on a link planted at the lock path. O_CREAT makes the file
    // with mode 0600 on first use.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceClaim::NoPlace;
    // Closing this descriptor would release the lock, so it stays open as long as the process
    // runs.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceClaim::Held;  // fd kept: the key
    const int err = errno;
    ::close(fd);
    // Only EWOULDBLOCK means another process holds the lock. Any other flock error counts as
    // NoPlace, so the program still starts.
    return err == EWOULDBLOCK ? InstanceClaim::Busy : InstanceClaim::NoPlace;
}

}  // namespace SingleInstance

bool claimSingleInstance(const std::string& name) {
    const std::string folder = SingleInstance::lockFolder();
    const InstanceClaim held = SingleInstance::claim(folder, name);
    if (held == InstanceClaim::NoPlace) {
        qWarning().noquote() << "SingleInstance | no private place for the key of"
                             << QString::fromStdString(name) << "in" << QString::fromStdString(folder)
                             << ", started without it";
    }
    // Both Held and NoPlace let the program start.
    return held != InstanceClaim::Busy;
}
