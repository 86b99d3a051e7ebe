// Keeping a user's file that cannot be used out of the way without losing it.
#pragma once

#include <string>

// Renames the file at `path` to "<path>.unreadable-<yyyyMMdd-HHmmss-zzz>" (with
// "-<n>" added when that name is taken) in the same folder; the new name, or ""
// when the rename failed (errno is then set and the file is where it was).
std::string setFileAside(const std::string& path);
