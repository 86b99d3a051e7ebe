#include "atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dongle_log.h"
#include "sp_atomic_file.h"

namespace {

// Exchanges a file renamed in place meanwhile this often at most (each one
// would have to land within microseconds of the last).
const int kMaxExchanges = 8;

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
// displaces is the one that newer file replaced.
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
    // Never removed: it may be the only copy of someone's file.
    DONGLELOG_ERROR("replaceExpectedFile | %s could not be put back in place of %s, errno:%d", temp.c_str(),
                    target.c_str(), errno);
    return sp::kAtomicWriteGivenUp;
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

int land(const std::string& temp, const std::string& target, const struct stat& mine,
         const ExpectedFile& expected) {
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

}  // namespace

// The engine's files keep their mode only: a link is replaced, the owner is ours.
int replaceFileAtomically(const std::string& path, const void* data, size_t size) {
    return sp::write_file_atomically(path, data, size, sp::AtomicWriteOptions());
}

int replaceExpectedFile(const std::string& path, const void* data, size_t size, const ExpectedFile& expected,
                        struct stat* written) {
    sp::AtomicWriteOptions options;
    options.land = [&](const std::string& temp, const std::string& target, const struct stat& mine) {
        if (written) *written = mine;
        return land(temp, target, mine, expected);
    };
    return sp::write_file_atomically(path, data, size, options);
}
