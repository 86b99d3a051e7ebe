// Replaces a file's content without ever leaving it truncated: the data goes to a
// temporary file in the same folder, which is then renamed over the target. The old
// file's permission bits are always kept; the rest depends on what the file is for.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

struct stat;

namespace sp {

struct AtomicWriteOptions {
    // A symbolic link is followed and its target replaced, so the link survives;
    // otherwise the link itself is replaced by a file (a dangling link always is).
    bool follow_links = false;
    // When running as root, the old file's owner and group are kept too.
    bool keep_owner = false;
    // An existing target that is not a regular file is refused, not replaced.
    bool regular_only = false;
    // The folder is synced after the rename, so the new name survives a crash.
    bool sync_folder = false;
    // Mode of a file that did not exist before, the umask applied.
    unsigned new_file_mode = 0600;
    // Called with the temporary file's status once its bytes are synced, just
    // before it is renamed over the target: the caller's last look at the
    // target, and the stamp of what will be there. False gives the save up.
    std::function<bool(const struct stat& temp)> before_rename;
    // Group and other lose access: a kept mode loses those bits too.
    bool owner_only = false;
    // Lands the synced temporary file in place of the plain rename, given its
    // path, the target's and its status; returns one of the codes below. The
    // temporary path is then its own: what is left there (it may be the file
    // that was in place) is not removed.
    std::function<int(const std::string& temp, const std::string& target, const struct stat& tempStatus)>
        land;
    // A file that reserve_room_for_save made for this target: the save writes
    // into the room it holds in place of a new temporary file, so it needs no
    // more room than that (data longer than it, the rest). The save uses it up,
    // landed or not. A path that is not one of this process's temporary files
    // of the target is left alone, and a new temporary file made.
    std::string reserved_temp;

    // All of the above but owner_only, and a new file gets the mode a plain
    // create gives (0666).
    static AtomicWriteOptions keepingAll();
    // A file of the user's own under ~/.config/tavrin: as keepingAll, but the
    // file is the user's alone (0600 when new; an old mode without group and
    // other access).
    static AtomicWriteOptions userFile();
};

constexpr int kAtomicWriteOk = 0;
constexpr int kAtomicWriteFailed = -3;   // refused, or writing, syncing or renaming failed
constexpr int kAtomicWriteNoTemp = -4;   // no temporary file could be made beside the target
constexpr int kAtomicWriteGivenUp = -5;  // before_rename said no

// One of the codes above. On failure the target is untouched, no temporary file is
// left and *error (when given) says why. Temporary files of this naming that an
// earlier save of the same target left behind (its process gone) are removed.
int write_file_atomically(const std::string& path, const void* data, size_t size,
                          const AtomicWriteOptions& options, std::string* error = nullptr);
inline int write_file_atomically(const std::string& path, const std::string& data,
                                 const AtomicWriteOptions& options, std::string* error = nullptr) {
    return write_file_atomically(path, data.data(), data.size(), options, error);
}

// Holds room for a later save of `path` with these options: a temporary file
// beside the target, named as the saves' own (one that a stopped process left
// goes with the next save), of `bytes` zero bytes, synced; its path goes to
// *tempPath. A save given it as reserved_temp uses it up; one not used is the
// caller's to remove. One of the codes above; on failure nothing is left.
int reserve_room_for_save(const std::string& path, size_t bytes, const AtomicWriteOptions& options,
                          std::string* tempPath, std::string* error = nullptr);

// Writes `size` bytes over the start of the regular file at `path`, which
// must hold at least that many (a link is followed only with `follow_links`),
// cuts the file to them and syncs it: no block is asked of the disk, so a
// small change can still be saved when the disk is full and
// write_file_atomically cannot. Not one step: a stop between the write and the
// cut leaves the old file's tail, so a caller whose format allows pads its
// content to the file's length, which makes it a single write. kAtomicWriteOk,
// else kAtomicWriteFailed with *error saying why.
int write_file_within(const std::string& path, const void* data, size_t size, bool follow_links,
                      std::string* error = nullptr);
inline int write_file_within(const std::string& path, const std::string& data, bool follow_links,
                             std::string* error = nullptr) {
    return write_file_within(path, data.data(), data.size(), follow_links, error);
}

// Removes from `folder` the temporary files of this naming, whatever their
// target, whose writer no longer runs (a save stopped before its rename);
// the number removed.
int remove_stale_temps_in(const std::string& folder);

// The pid of the process that named a file "<head><pid>.<counter>.<random>",
// as the temporary files above are named (head: the target's name and a tag,
// such as ".tmp."); 0 when `name` is not named so.
pid_t writer_of_named(const std::string& name, const std::string& head);

}  // namespace sp
