/*
 * Walks a folder tree for regular files through one shared instance. getFilesInPath resolves the
 * starting path with stat, then listEntry recurses using lstat, so nothing under the start is
 * reached through a link. getFileSize measures a file the same way.
 */
#include "zq_file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include "dongle_log.h"

namespace {

// Deeper trees are not what the dump hook writes; the bound keeps recursion finite.
const int kMaxDepth = 16;

}  // namespace

ZqFileSystem* ZqFileSystem::instance() {
    static ZqFileSystem fs;
    return &fs;
}

bool ZqFileSystem::dirExist(const std::string& path) {
    std::string dir = path;
    // Only one slash is removed, and "/" alone is left as it is.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ZqFileSystem::getFilesInPath(const std::string& path, std::vector<std::string>& files) {
    struct stat st;
    // The folder itself may be reached through a link; nothing below it is.
    if (::stat(path.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode)) {
        files.push_back(path);
        return;
    }
    if (S_ISDIR(st.st_mode)) listEntry(path, files, 0);
}

void ZqFileSystem::listEntry(const std::string& path, std::vector<std::string>& files, int depth) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        // Skipping names that start with "." also skips the "." and ".." entries, which would
        // otherwise recurse for ever.
        if (entry->d_name[0] == '.') continue;
        std::string child = path + "/" + entry->d_name;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            files.push_back(child);
        } else if (S_ISDIR(st.st_mode)) {
            // The top folder is depth 0, so folders up to 15 levels below it are listed; deeper
            // ones are logged and skipped.
            if (depth + 1 < kMaxDepth)
                listEntry(child, files, depth + 1);
            else
                DONGLELOG_WARN("ZqFileSystem::getFilesInPath | folder nested too deep, skipped");
        }
    }
    closedir(dir);
}

unsigned long long ZqFileSystem::getFileSize(const std::string& path) {
    struct stat st;
    // A link reports 0 here even when it points at a regular file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<unsigned long long>(st.st_size);
}
