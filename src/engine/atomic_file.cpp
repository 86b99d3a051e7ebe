#include "atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <vector>

#include "dongle_log.h"
#include "kestime_cfg.h"
#include "sp_atomic_file.h"

namespace {

// Exchanges a file renamed in place meanwhile this often at most (each one
// would have to land within microseconds of the last).
const int kMaxExchanges = 8;
// Links followed to the file a save lands at, as the kernel follows at most.
const int kMaxLinkHops = 40;
// Names tried for ours to be taken out under, when stopped saves left the first.
const int kMaxNames = 100;

// The path a symbolic link at `path` points to, relative to its folder; ""
// when `path` is no link (or it cannot be read).
std::string linkTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::string();
    std::vector<char> text(PATH_MAX);
    const ssize_t n = readlink(path.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<size_t>(n) >= text.size()) return std::string();
    const std::string to(text.data(), static_cast<size_t>(n));
    if (to[0] == '/') return to;
    // Beside the link (its folder up to the last slash; none: the current one).
    return path.substr(0, path.rfind('/') + 1) + to;
}

// Where a save of `path` lands: at the file a symbolic link there points to,
// through every link, so that the links stay and their target gets the bytes;
// also a target that is not there yet, which the save then creates (a link
// that a dotfiles manager made ahead of its file). "" for a loop of links.
std::string landingPath(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const std::string next = linkTarget(at);
        if (next.empty()) return at;
        at = next;
    }
    return std::string();
}

// The file that was in place comes out of the exchange under this tag: no
// sweep of stale temporary files removes its name, as until the file is put
// back it may be the only copy of another program's dictionary, also after a
// crash before the put-back.
const char kReplacedTag[] = ".replaced.";

// The name ours is exchanged from, "<target>.replaced.<pid>.<n>.<r>", with the
// numbers of its temporary name.
std::string replacedName(const std::string& temp, const std::string& target) {
    static const char kTempTag[] = ".tmp.";
    const size_t tag = temp.rfind(kTempTag);
    return target + kReplacedTag +
           temp.substr(tag == std::string::npos ? temp.size() : tag + sizeof(kTempTag) - 1);
}

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

int exchange(const std::string& a, const std::string& b) {
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
}

// The file system (or the kernel) knows no exchange.
bool exchangeRefused(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// `temp` holds the file that was in place, refused: it goes back. Ours
// (`mine`) is in place unless a newer file was renamed over it, which then
// comes out of the exchange and goes back in place instead; the file it
// displaces is the one that newer file replaced. When it cannot go back and
// ours is still in place, ours counts as landed: kRefusedKeptAside.
int putBack(const std::string& temp, const std::string& target, const struct stat& mine) {
    struct stat inPlace = mine;
    for (int round = 0; round < kMaxExchanges; ++round) {
        struct stat going;
        if (lstat(temp.c_str(), &going) != 0 || exchange(temp, target) != 0) break;
        struct stat out;
        if (lstat(temp.c_str(), &out) == 0 && sameInode(out, inPlace)) {
            unlink(temp.c_str());
            return sp::kAtomicWriteGivenUp;
        }
        inPlace = going;
    }
    const int err = errno;
    // Never removed: it may be the only copy of someone's file.
    DONGLELOG_ERROR(
        "replaceExpectedFile | %s could not be put back in place of %s, errno:%d; kept there, as it may be "
        "another program's dictionary",
        temp.c_str(), target.c_str(), err);
    struct stat now;
    return lstat(target.c_str(), &now) == 0 && sameInode(now, mine) ? kRefusedKeptAside
                                                                    : sp::kAtomicWriteGivenUp;
}

// The file in place is looked at, then ours renamed over it.
int lookThenRename(const std::string& temp, const std::string& target, const ExpectedFile& expected) {
    struct stat st;
    const bool there = stat(target.c_str(), &st) == 0;
    if (!expected(target, there ? &st : nullptr)) {
        unlink(temp.c_str());
        return sp::kAtomicWriteGivenUp;
    }
    if (rename(temp.c_str(), target.c_str()) == 0) return sp::kAtomicWriteOk;
    unlink(temp.c_str());
    return sp::kAtomicWriteFailed;
}

// Gives `from` the name `to` unless a file has it (errno EEXIST).
bool renameOntoNothing(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // A file system without hard links: no other process makes this name.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && rename(from.c_str(), to.c_str()) == 0;
}

// The names this process's saves have taken ours out under and not yet put
// it back from: a name of this pid that is not among them was left by an
// earlier process with the same pid (a pid namespace, a restart of the
// machine), whose save will never put it back.
class NamesOut {
public:
    void add(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.insert(name);
    }
    void remove(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.erase(name);
    }
    bool has(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_.count(name) != 0;
    }

private:
    std::mutex mutex_;
    std::set<std::string> names_;
};

NamesOut& namesOut() {
    static NamesOut* names = new NamesOut;  // never destroyed: a save may run at the exit
    return *names;
}

// Takes ours out under the exchange's name; "" when it cannot be. A file that
// has the name was left by a save that was stopped, of an earlier process with
// this pid (after the machine's restart the same names come in the same
// order): it may be another program's dictionary, so ours takes the next free
// name of that form instead.
std::string takeOut(const std::string& written, const std::string& target) {
    const std::string name = replacedName(written, target);
    for (int other = 0; other < kMaxNames; ++other) {
        const std::string temp = other == 0 ? name : name + std::to_string(other);
        // Noted before it has the name: no look meanwhile takes it for a stopped save's.
        namesOut().add(temp);
        if (renameOntoNothing(written, temp)) return temp;
        namesOut().remove(temp);
        if (errno != EEXIST) break;
        DONGLELOG_WARN("replaceExpectedFile | %s is there, left by a save that was stopped: kept",
                       temp.c_str());
    }
    unlink(written.c_str());
    return std::string();
}

int land(const std::string& written, const std::string& target, const struct stat& mine,
         const ExpectedFile& expected, std::string* takenOutAs) {
    const std::string temp = takeOut(written, target);
    if (temp.empty()) return sp::kAtomicWriteFailed;
    *takenOutAs = temp;
    for (int round = 0; round < kMaxExchanges; ++round) {
        if (exchange(temp, target) == 0) {
            // What a symbolic link in place points to is what it held.
            struct stat out;
            if (stat(temp.c_str(), &out) != 0 && lstat(temp.c_str(), &out) != 0)
                return sp::kAtomicWriteOk;  // removed meanwhile
            if (!expected(temp, &out)) return putBack(temp, target, mine);
            unlink(temp.c_str());
            return sp::kAtomicWriteOk;
        }
        if (exchangeRefused(errno)) return lookThenRename(temp, target, expected);
        if (errno != ENOENT) break;
        // Nothing in place: ours lands where nothing was expected, and only
        // while nothing is there.
        if (!expected(target, nullptr)) {
            unlink(temp.c_str());
            return sp::kAtomicWriteGivenUp;
        }
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return sp::kAtomicWriteOk;
        if (exchangeRefused(errno)) return lookThenRename(temp, target, expected);
        if (errno != EEXIST) break;
    }
    unlink(temp.c_str());
    return sp::kAtomicWriteFailed;
}

// The engine's files under ~/.config/tavrin are the user's alone, as every
// user file is: 0600 when new, and an old mode that an earlier version left
// open to group or others is narrowed (the owner's own bits stay).
sp::AtomicWriteOptions engineFileOptions() {
    sp::AtomicWriteOptions options;
    options.owner_only = true;
    return options;
}

}  // namespace

// A link is replaced, the owner is ours.
int replaceFileAtomically(const std::string& path, const void* data, size_t size) {
    return sp::write_file_atomically(path, data, size, engineFileOptions());
}

int replaceExpectedFile(const std::string& path, const void* data, size_t size, const ExpectedFile& expected,
                        struct stat* written, std::string* why) {
    const std::string target = landingPath(path);
    if (target.empty()) {
        DONGLELOG_ERROR("replaceExpectedFile | %s is a loop of symbolic links: not written", path.c_str());
        if (why) *why = "a loop of symbolic links";
        return sp::kAtomicWriteFailed;
    }
    sp::AtomicWriteOptions options = engineFileOptions();
    std::string error;
    std::string keptAs;
    options.land = [&](const std::string& temp, const std::string& in, const struct stat& mine) {
        if (written) *written = mine;
        std::string takenOutAs;
        const int landed = land(temp, in, mine, expected, &takenOutAs);
        namesOut().remove(takenOutAs);
        if (landed == kRefusedKeptAside) keptAs = takenOutAs;
        return landed;
    };
    const int rc = sp::write_file_atomically(target, data, size, options, &error);
    if (rc == kRefusedKeptAside) {
        if (why) *why = keptAs;
        return rc;
    }
    // Behind a link the user looks for the file it points to (a folder not
    // mounted, a dotfiles folder not made yet).
    if (rc != sp::kAtomicWriteOk && why)
        *why = target == path ? error : error + " at " + target + ", where the symbolic link points";
    return rc;
}

std::vector<std::string> strandedReplacements(const std::string& path) {
    std::vector<std::string> found;
    const std::string target = landingPath(path);
    if (target.empty()) return found;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string head = target.substr(folder.size()) + kReplacedTag;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (const struct dirent* entry = readdir(dir)) {
        const pid_t writer = sp::writer_of_named(entry->d_name, head);
        if (writer == 0) continue;
        const std::string name = folder + entry->d_name;
        // A save of a process still running may be about to put it back; of
        // this one, only a save that has it out.
        if (writer == getpid() ? namesOut().has(name) : kill(writer, 0) == 0 || errno != ESRCH) continue;
        found.push_back(name);
    }
    closedir(dir);
    return found;
}

int removeStrandedReplacement(const std::string& name, const struct stat& judged) {
    // Our saves take out only names no file has: while the judged file has
    // this one, none of them takes it.
    struct stat now;
    if (lstat(name.c_str(), &now) != 0) return errno;
    if (namesOut().has(name) || !(KestimeCfg::stampOf(now) == KestimeCfg::stampOf(judged))) return EBUSY;
    return unlink(name.c_str()) == 0 ? 0 : errno;
}
