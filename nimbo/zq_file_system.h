// Listing the crash-dump folder. Symbolic links are never followed below the folder,
// so a link planted there cannot make the upload read (and then delete) another file.
#pragma once

#include <string>
#include <vector>

class ZqFileSystem {
public:
    static ZqFileSystem* instance();

    // The path, less one trailing "/", names a directory (the folder itself may be a link).
    bool dirExist(const std::string& path);
    // Appends the regular files at or under `path`, depth first in directory order;
    // names beginning with "." are skipped, as are links, devices, pipes and sockets.
    void getFilesInPath(const std::string& path, std::vector<std::string>& files);
    // Size of a regular file in bytes; 0 when it cannot be examined.
    unsigned long long getFileSize(const std::string& path);

private:
    ZqFileSystem() = default;
    void listEntry(const std::string& path, std::vector<std::string>& files, int depth);
};
