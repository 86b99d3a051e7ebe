/*
 * Reports work left under the home's user folder when the swap's record, a copy at any file's drop
 * name, or the cloud dictionary staging folder is there.
 */
#include "workleft.h"

#include <sys/stat.h>

#include <cerrno>

#include "userfilenames.h"

namespace userfiles {

namespace {

// Something is there at `path`, a dangling link included.
bool there(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) return true;
    // A failure other than nothing-there, such as no permission, counts as something there.
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace

bool workLeft(const std::string& home) {
    const std::string folder = home + "/" + kFolder + "/";
    if (there(folder + kJournal)) return true;
    for (const char* file : kFiles) {
        if (there(folder + file + kDropSuffix)) return true;
    }
    return there(folder + kCellStaging);
}

}  // namespace userfiles
