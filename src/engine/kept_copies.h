// The dictionaries that stopped saves left beside the user's dictionary
// (strandedReplacements in atomic_file.h), judged at the start against the
// dictionary in use. A save of the module's own killed at its exchange leaves
// the dictionary it replaced there, at every kill: one whose every word is in
// use holds nothing to lose and is removed. Any other is kept and named in
// the log: it may hold another program's dictionary.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Judges each of `kept`, files beside the dictionary at `path`. `inUse`: the
// dictionary in use as the engine saves it, every word of it on disk; null
// when it is not known (the file could not be read), and every copy is kept.
// `inPlace` is asked just before a copy is removed: true while the file at
// `path` still holds the dictionary in use. A copy that cannot be read whole,
// or changes while it is judged, is kept.
void settleKeptCopies(const std::string& path, const std::vector<std::string>& kept, const std::string* inUse,
                      const std::function<bool()>& inPlace);
