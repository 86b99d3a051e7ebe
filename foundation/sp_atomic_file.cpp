/*
 * Replaces files whole. The data goes into a temporary file beside the target, named
 * "<target>.tmp.<pid>.<counter>.<random>", is synced, and is then renamed over the target or
 * handed to an options.land callback, so the target holds either the old bytes or the new. Before
 * each write, temporaries whose writing process no longer runs are deleted; writer_of_named reads
 * the pid back out of such a name. reserve_room_for_save fills a temporary with zeros ahead of
 * time, and write_file_atomically reuses it through options.reserved_temp. write_file_within
 * instead overwrites an existing file in place, and only when the file is already at least as long
 * as the data.
 */
#include "sp_atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sp {

namespace {

// Reads errno, so it must be called straight after the failed call, before anything else can
// change errno.
std::string sysError(const char* what) { return std::string(what) + ": " + strerror(errno); }

// Where the bytes must land: the file a symbolic link points to, else the path.
std::string resolveTarget(const std::string& path) {
    struct stat st;
    // A failed lstat or a path that is not a link is used as it is.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;  // dangling link: replace the link itself
    std::string resolved(real);
    free(real);
    return resolved;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // "a.ini" gives ".", "/a.ini" gives "/", and "/x/a.ini" gives "/x".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char kTempTag[] = ".tmp.";

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads one run of digits from text at *at; false when there is none.
bool readNumber(const std::string& text, size_t* at, unsigned long* value) {
    size_t start = *at;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') ++*at;
    // An empty run fails, and so does a run longer than ten digits.
    if (*at == start || *at - start > 10) return false;
    *value = std::stoul(text.substr(start, *at - start));
    return true;
}

// The writer's pid when `name` is a temporary file of ours for `base` (any
// target when `base` is empty): "<base>.tmp.<pid>.<counter>.<random>"; else 0.
pid_t tempWriter(const std::string& name, const std::string& base) {
    // With no base, the head is everything up to and including the last ".tmp.":
    // "a.ini.tmp.12.3.4" gives head "a.ini.tmp." and pid 12. A name that begins with ".tmp." names
    // no target and is skipped.
    if (!base.empty()) return writer_of_named(name, base + kTempTag);
    const size_t tag = name.rfind(kTempTag);
    if (tag == std::string::npos || tag == 0) return 0;
    return writer_of_named(name, name.substr(0, tag + sizeof(kTempTag) - 1));
}

// A save killed before its rename leaves its temporary file: those of `base`
// (of every target when empty) whose writer no longer runs are removed.
int removeStaleTemps(const std::string& folder, const std::string& base) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    std::vector<std::string> stale;
    while (struct dirent* e = ::readdir(dir)) {
        const pid_t writer = tempWriter(e->d_name, base);
        // Temporaries of this process, such as a reservation or a save in progress, are never
        // removed.
        if (writer == 0 || writer == ::getpid()) continue;
        // kill with signal 0 only probes for the pid. Only ESRCH counts as gone; EPERM means the
        // process exists under another user. A pid now used by another process keeps the file.
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        // Names are collected first and removed after the folder is closed, so the folder is not
        // changed while it is being read.
        stale.push_back((folder == "/" ? folder : folder + "/") + e->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& path : stale) {
        struct stat st;
        // Checked again with lstat, so only regular files are unlinked; a link or folder with a
        // matching name stays.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

// Created with O_EXCL, so a name that someone else holds is never reused.
int createTemp(const std::string& target, unsigned mode, std::string* tempPath) {
    // The counter is atomic, so threads of one process never build the same name from pid and
    // counter.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempPath = target + kTempTag + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
                    std::to_string(random() % 100000);
        int fd =
            ::open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        // Only a clash of names is tried again; any other open error returns -1 at once with
        // open's errno. After 100 clashes errno is set to EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            // An interrupted write is retried, and a short write continues from the byte where it
            // stopped.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes all of `data` and syncs it; false with the reason in *why.
bool writeSynced(int fd, const char* data, size_t size, std::string* why) {
    if (!writeAll(fd, data, size)) {
        *why = sysError("write");
        return false;
    }
    if (::fsync(fd) != 0) {
        *why = sysError("fsync");
        return false;
    }
    return true;
}

std::string targetOf(const std::string& path, const AtomicWriteOptions& options) {
    return options.follow_links ? resolveTarget(path) : path;
}

unsigned tempMode(const AtomicWriteOptions& options) {
    // owner_only keeps only the owner's bits: 0666 becomes 0600, while 0644 without it stays 0644.
    // The umask still applies at open.
    return options.new_file_mode & (options.owner_only ? 0700u : 07777u);
}

// The room reserve_room_for_save held for `target`, opened for its save, its
// path in *tempPath; -1 when `reserved` is not a temporary file of this
// process for the target, or is gone.
int openReserved(const std::string& target, const std::string& reserved, std::string* tempPath) {
    // A reservation is accepted only if it sits in the target's folder, so the rename stays in one
    // folder, and only if its name marks it as this process's temporary for this target.
    if (reserved.empty() || folderOf(reserved) != folderOf(target) ||
        tempWriter(nameOf(reserved), nameOf(target)) != ::getpid())
        return -1;
    // No O_CREAT, so a deleted reservation fails here and a new temporary is made instead.
    // O_NOFOLLOW stops a link placed at that name from being followed.
    const int fd = ::open(reserved.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) *tempPath = reserved;
    return fd;
}

void keepMode(int fd, const struct stat& old, const AtomicWriteOptions& options) {
    // The replacement takes the old file's mode; with owner_only, group and other bits are
    // dropped, so 0644 becomes 0600.
    const mode_t mode = old.st_mode & (options.owner_only ? 07700 : 07777);
    ::fchmod(fd, mode);
    // Only root may give the file to another owner. For anyone else, the new file belongs to the
    // writer.
    if (options.keep_owner && ::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) == 0) {
        ::fchmod(fd, mode);  // chown clears set-id bits
    }
}

// Syncing the folder makes the rename itself durable; a failure to open or sync it is ignored.
void syncFolder(const std::string& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

int fail(std::string* error, const std::string& why, int code) {
    if (error) *error = why;
    return code;
}

}  // namespace

pid_t writer_of_named(const std::string& name, const std::string& head) {
    // The accepted form is head, pid, '.', digits, '.', digits, and nothing after. With head
    // "a.ini.tmp.", the name "a.ini.tmp.4321.0.99" gives 4321, while "a.ini.tmp.4321.0" gives 0.
    if (name.compare(0, head.size(), head) != 0) return 0;
    size_t at = head.size();
    unsigned long pid = 0;
    unsigned long ignored = 0;
    if (!readNumber(name, &at, &pid)) return 0;
    for (int part = 0; part < 2; ++part) {
        if (at >= name.size() || name[at] != '.') return 0;
        ++at;
        if (!readNumber(name, &at, &ignored)) return 0;
    }
    // A pid of 0, or one too large for a positive pid_t, gives 0.
    return at == name.size() && pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

// Follows links to their file, keeps the owner when run as root, refuses a non-regular target,
// syncs the folder, and creates new files as 0666 before the umask.
AtomicWriteOptions AtomicWriteOptions::keepingAll() {
    AtomicWriteOptions options;
    options.follow_links = true;
    options.keep_owner = true;
    options.regular_only = true;
    options.sync_folder = true;
    options.new_file_mode = 0666;
    return options;
}

// As keepingAll, but new files are 0600 and a replaced file keeps only its owner bits.
AtomicWriteOptions AtomicWriteOptions::userFile() {
    AtomicWriteOptions options = keepingAll();
    options.new_file_mode = 0600;
    options.owner_only = true;
    return options;
}

// An empty base matches temporaries of every target in the folder.
int remove_stale_temps_in(const std::string& folder) { return removeStaleTemps(folder, std::string()); }

int reserve_room_for_save(const std::string& path, size_t bytes, const AtomicWriteOptions& options,
                          std::string* tempPath, std::string* error) {
    tempPath->clear();
    if (path.empty()) return fail(error, "empty path", kAtomicWriteFailed);
    const std::string target = targetOf(path, options);
    // Stale temporaries go first, so their room counts toward this reservation.
    removeStaleTemps(folderOf(target), nameOf(target));
    std::string made;
    const int fd = createTemp(target, tempMode(options), &made);
    if (fd < 0) return fail(error, sysError("create temporary file"), kAtomicWriteNoTemp);
    // Real zero bytes are written and synced, so the room is taken now and not only a length set.
    const std::string zeros(bytes, '\0');
    std::string why;
    bool ok = writeSynced(fd, zeros.data(), zeros.size(), &why);
    // A close error is reported only when writing succeeded, so the first reason is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = sysError("close");
    }
    if (!ok) {
        ::unlink(made.c_str());
        return fail(error, why, kAtomicWriteFailed);
    }
    *tempPath = made;
    return kAtomicWriteOk;
}

int write_file_atomically(const std::string& path, const void* data, size_t size,
                          const AtomicWriteOptions& options, std::string* error) {
    if (path.empty()) return fail(error, "empty path", kAtomicWriteFailed);
    const std::string target = targetOf(path, options);
    struct stat old;
    // stat follows links; when follow_links is set, the target has already been resolved.
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    // regular_only refuses a folder or device at the target; a target that does not exist yet is
    // allowed.
    if (hadOld && options.regular_only && !S_ISREG(old.st_mode))
        return fail(error, "not a regular file", kAtomicWriteFailed);

    // Before writing, so that their room is free again for this save.
    removeStaleTemps(folderOf(target), nameOf(target));
    std::string tempPath;
    int fd = openReserved(target, options.reserved_temp, &tempPath);
    const bool reserved = fd >= 0;
    if (!reserved) fd = createTemp(target, tempMode(options), &tempPath);
    if (fd < 0) return fail(error, sysError("create temporary file"), kAtomicWriteNoTemp);
    // The temporary takes the old mode before the rename, so the replaced file keeps its
    // permissions; a new target gets tempMode.
    if (hadOld) keepMode(fd, old, options);
    std::string why;
    // A reservation is cut to the data's length, which then goes over its zero
    // bytes: the room it held beyond the data is given back.
    bool ok = !reserved || ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (!ok) why = sysError("truncate");
    ok = ok && writeSynced(fd, static_cast<const char*>(data), size, &why);
    struct stat temp;
    // fstat is called only when a callback will use the result, and it must happen before close.
    if (ok && (options.before_rename || options.land) && ::fstat(fd, &temp) != 0) {
        ok = false;
        why = sysError("fstat");
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = sysError("close");
    }
    // before_rename may refuse the result: the temporary is deleted and the target is left as it
    // was.
    if (ok && options.before_rename && !options.before_rename(temp)) {
        ::unlink(tempPath.c_str());
        return fail(error, "given up before the rename", kAtomicWriteGivenUp);
    }
    if (ok && options.land) {
        const int landed = options.land(tempPath, target, temp);
        // The callback's own code is returned as it is.
        if (landed != kAtomicWriteOk) return fail(error, "not landed", landed);
        if (options.sync_folder) syncFolder(folderOf(target));
        return kAtomicWriteOk;
    }
    // rename within one folder replaces the target in one step. With follow_links set, a link
    // stays in place and the file it points to is replaced.
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        why = sysError("rename");
    }
    // Every failure deletes the temporary, including a reservation that was being reused.
    if (!ok) {
        ::unlink(tempPath.c_str());
        return fail(error, why, kAtomicWriteFailed);
    }
    if (options.sync_folder) syncFolder(folderOf(target));
    return kAtomicWriteOk;
}

int write_file_within(const std::string& path, const void* data, size_t size, bool follow_links,
                      std::string* error) {
    // No O_CREAT or O_TRUNC: the file must exist already, and its old bytes stay until they are
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) return fail(error, sysError("open"), kAtomicWriteFailed);
    struct stat st;
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = sysError("fstat");
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (st.st_size < 0 || static_cast<size_t>(st.st_size) < size) {
        why = "no room: the file holds " + std::to_string(st.st_size) + " bytes, not " + std::to_string(size);
    } else if (::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        why = sysError("write");
    } else if (static_cast<size_t>(st.st_size) > size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        why = sysError("truncate");
    } else if (::fsync(fd) != 0) {
        why = sysError("fsync");
    }
    ::close(fd);
    return why.empty() ? kAtomicWriteOk : fail(error, why, kAtomicWriteFailed);
}

}  // namespace sp
