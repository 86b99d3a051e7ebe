// Folders and files that only the user may read or write: the single-instance
// locks and the programs' logs live in them.
#pragma once

#include <string>

// Makes `path` (and missing parents) with mode 0700. An existing folder must be
// a real folder, not a link, owned by the user; it loses any group or other
// access. false, leaving it as it is, when it is someone else's or cannot be made.
bool makePrivateFolder(const std::string& path);

// Makes the file `path` with mode 0600 when missing; an existing one must be a
// plain file of the user's and loses any group or other access (a log written
// by an earlier version may be readable by all). false when it is refused.
bool makePrivateFile(const std::string& path);
