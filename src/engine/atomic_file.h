// Replacing a user's file without ever leaving it half written: the bytes go
// to a temporary file in the same folder, which is then renamed over it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct stat;

// 0; -4 when no temporary file can be created beside `path`; -3 when writing,
// syncing or renaming failed (the old file is then untouched and no temporary
// file is left). The file is the user's alone: 0600 when new, an existing
// file's permission bits without group and other access.
int replaceFileAtomically(const std::string& path, const void* data, size_t size);

// replaceExpectedFile: ours landed, but the file it refused could not be put
// back in place (a failed rename): that file is kept beside under another name.
constexpr int kRefusedKeptAside = -6;

// Whether the file found in place (at `found`, with this status; null when
// there was none) is the one the caller means to replace.
typedef std::function<bool(const std::string& found, const struct stat* status)> ExpectedFile;
// The same, landing only over the file the caller means to replace, judged
// after the landing so that nothing renamed in place meanwhile is missed: the
// temporary file is exchanged with the file in place, and a file `expected`
// refuses goes back (a newer one renamed over ours meanwhile stays in place
// instead). -5 when it was refused, the file in place untouched. Where the
// file system cannot exchange two files, the file is looked at, then renamed
// over. The file landed is the user's alone, as above. A symbolic link at
// `path` is followed to the file it points to (also one not there yet), which
// is replaced; the link stays. A file found under the name ours is taken out
// under for the exchange (left by a stopped save) is never written over: ours
// takes another. *written: the status of the file landed; *why (when given):
// what failed, and where, or with kRefusedKeptAside the name the refused file
// is kept under.
int replaceExpectedFile(const std::string& path, const void* data, size_t size, const ExpectedFile& expected,
                        struct stat* written, std::string* why = nullptr);

// The files a save of `path` (at the file a link there points to) took out of
// place and never put back, as a process killed meanwhile or a failed put-back
// leaves them: "<target>.replaced.<pid>.<n>.<r>" of a process that no longer
// runs, or of this process's pid that none of its saves has out (left by an
// earlier process with the same pid). Each may hold another program's
// dictionary: they are kept, unless judged to hold nothing to lose.
std::vector<std::string> strandedReplacements(const std::string& path);

// Removes a file strandedReplacements() named, judged with this status: 0,
// or the errno of a failed removal; EBUSY when a save of this process has
// the name out by now, or another file has it (never removed then).
int removeStrandedReplacement(const std::string& name, const struct stat& judged);
