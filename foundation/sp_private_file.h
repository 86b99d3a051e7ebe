// Folders and files only the user may read or write: the user's settings and
// dictionaries under ~/.config/tavrin, the single-instance locks and the logs.
#pragma once

#include <string>

namespace sp {

// Makes `path` (and missing parents) with mode 0700. An existing folder must be
// a real folder, not a link, owned by the user; it loses any group or other
// access. false, leaving it as it is, when it is someone else's or cannot be made.
bool make_private_folder(const std::string& path);

// Makes the file `path` empty with mode 0600 when missing; an existing one must
// be a plain file of the user's and loses any group or other access (one
// written by an earlier version may be readable by all). false when it is
// refused; a link is refused, not followed.
bool make_private_file(const std::string& path);

}  // namespace sp
