// Replaces a file's content without ever leaving it truncated: the data goes to a
// temporary file in the same folder, which is then renamed over the target.
#pragma once

#include <string>

namespace inifile {

// The old file keeps its permission bits (and, when we may, its owner); a symbolic
// link is followed so the link itself survives. On failure the target is untouched,
// no temporary file is left, *error says why and the result is false.
bool writeFileAtomically(const std::string& path, const std::string& data, std::string* error);

}  // namespace inifile
