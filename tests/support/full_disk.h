// Makes a folder a nearly full disk: a small tmpfs mounted over it (needs
// root, as CI runs), holding copies of the folder's files, filled until only
// `room` bytes are free. At scope exit the files as they are then go back
// into the folder itself (files removed meanwhile stay there). Unlike a file-size limit, Qt's small lock file
// still fits, so a save fails only at its data, as on a real full disk.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>
#include <string>

#include "test_support.h"

namespace testsupport {

class FullDisk {
public:
    // More room than the file system has: nothing is filled until fill().
    static constexpr unsigned long kRoomy = 1ul << 20;

    explicit FullDisk(const std::string& folder, unsigned long room = 4096) : folder_(folder) {
        const std::map<std::string, std::string> files = filesIn(folder_);
        if (::mount("kestime-full", folder_.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) return;
        mounted_ = true;
        writeBack(folder_, files);
        fill(room);
    }
    ~FullDisk() {
        if (!mounted_) return;
        ::unlink(filler().c_str());
        const std::map<std::string, std::string> files = filesIn(folder_);
        ::umount2(folder_.c_str(), MNT_DETACH);
        writeBack(folder_, files);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False when no file system could be mounted (not root).
    bool mounted() const { return mounted_; }
    // Space comes back while the file system stays: files open on it go on.
    void freeRoom() { ::unlink(filler().c_str()); }
    unsigned long long freeBytes() const {
        struct statvfs fs;
        return ::statvfs(folder_.c_str(), &fs) == 0 ? 1ULL * fs.f_bavail * fs.f_frsize : 0;
    }

    // Fills the file system (again) until only `room` bytes are free: a test
    // that built it with kRoomy fills it at the step it chose.
    void fill(unsigned long room = 4096) {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const std::string block(4096, '\0');
        off_t size = 0;
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
        // The pages past the new end are free again.
        ::ftruncate(fd, size > off_t(room) ? size - off_t(room) : 0);
        ::close(fd);
    }

private:
    std::string filler() const { return folder_ + "/.filler"; }

    // Every plain file under `folder`, by its path below it.
    static std::map<std::string, std::string> filesIn(const std::string& folder,
                                                      const std::string& below = "") {
        std::map<std::string, std::string> out;
        DIR* dir = ::opendir((folder + below).c_str());
        if (!dir) return out;
        while (const struct dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            const std::string relative = below + "/" + name;
            struct stat st;
            if (name == "." || name == ".." || relative == "/.filler" ||
                ::lstat((folder + relative).c_str(), &st) != 0) {
                continue;
            }
            if (S_ISREG(st.st_mode)) out[relative] = readFile(folder + relative);
            if (S_ISDIR(st.st_mode)) {
                for (const auto& f : filesIn(folder, relative)) out.insert(f);
            }
        }
        ::closedir(dir);
        return out;
    }

    static void writeBack(const std::string& folder, const std::map<std::string, std::string>& files) {
        for (const auto& f : files) {
            for (size_t slash = f.first.find('/', 1); slash != std::string::npos;
                 slash = f.first.find('/', slash + 1)) {
                ::mkdir((folder + f.first.substr(0, slash)).c_str(), 0700);
            }
            writeFile(folder + f.first, f.second);
        }
    }

    std::string folder_;
    bool mounted_ = false;
};

}  // namespace testsupport
