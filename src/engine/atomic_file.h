// Replacing a user's file without ever leaving it half written: the bytes go
// to a temporary file in the same folder, which is then renamed over it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct stat;

// 0; -4 when no temporary file can be created beside `path`; -3 when writing,
// syncing or renaming failed (the old file is then untouched and no temporary
// file is left). An existing file's permission bits are kept.
int replaceFileAtomically(const std::string& path, const void* data, size_t size);
// The same, with `beforeRename` given the temporary file's status once its
// bytes are synced, just before the rename: false gives the save up (-5, the
// old file untouched).
int replaceFileAtomically(const std::string& path, const void* data, size_t size,
                          std::function<bool(const struct stat& temp)> beforeRename);
