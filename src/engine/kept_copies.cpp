#include "kept_copies.h"

#include <sys/stat.h>

#include <cerrno>

#include "atomic_file.h"
#include "dongle_log.h"
#include "kestime_cfg.h"
#include "sp_file.h"
#include "userdict_words.h"

namespace {

// Far above the engine's largest dictionary (60,000 words): a larger file is
// not one of its dictionaries, and is kept unread.
const size_t kMaxKeptBytes = 64u << 20;

// Reads the copy at `name` whole; false when it cannot be, or it changed
// meanwhile. *status: the file read.
bool readWhole(const std::string& name, std::string* bytes, struct stat* status) {
    struct stat before;
    if (lstat(name.c_str(), &before) != 0) return false;
    if (sp::read_regular_file(name.c_str(), kMaxKeptBytes, true, *bytes) != 0) return false;
    return lstat(name.c_str(), status) == 0 && KestimeCfg::stampOf(before) == KestimeCfg::stampOf(*status);
}

size_t wordsNotIn(const UserdictWords& words, const UserdictWords& inUse) {
    size_t missing = 0;
    for (const std::string& word : words) {
        if (inUse.count(word) == 0) ++missing;
    }
    return missing;
}

void logKept(const std::string& name, const std::string& path, const std::string& why) {
    DONGLELOG_WARN(
        "settleKeptCopies | %s was taken out of %s's place by a save that was stopped (fcitx ended, or the "
        "put-back failed) before putting it back; it may be another program's dictionary, so it is kept, not "
        "loaded: rename it to %s to use it instead (%s)",
        name.c_str(), path.c_str(), path.c_str(), why.c_str());
}

// Why the copy at `name` is kept; "" once it is removed.
std::string judge(const std::string& name, const UserdictWords* inUse, const std::function<bool()>& inPlace) {
    if (!inUse) return "the dictionary in use could not be read to compare it with";
    std::string bytes;
    struct stat status;
    UserdictWords words;
    if (!readWhole(name, &bytes, &status) || !readUserdictWords(bytes, &words))
        return "it does not read whole as a dictionary";
    const size_t missing = wordsNotIn(words, *inUse);
    if (missing == 1) return "it holds a word not in the dictionary in use";
    if (missing > 1) return "it holds " + std::to_string(missing) + " words not in the dictionary in use";
    // Removed only while those words are on disk in the file in place.
    if (!inPlace()) return "the dictionary in use is no longer in place";
    const int rc = removeStrandedReplacement(name, status);
    if (rc != 0) return "its words are all in use, but it could not be removed, errno:" + std::to_string(rc);
    DONGLELOG_INFO(
        "settleKeptCopies | %s, kept beside by a save that was stopped, is removed: each of its %zu words is "
        "in the dictionary in use",
        name.c_str(), words.size());
    return std::string();
}

}  // namespace

void settleKeptCopies(const std::string& path, const std::vector<std::string>& kept, const std::string* inUse,
                      const std::function<bool()>& inPlace) {
    UserdictWords used;
    const bool known = inUse && readUserdictWords(*inUse, &used);
    for (const std::string& name : kept) {
        const std::string why = judge(name, known ? &used : nullptr, inPlace);
        if (!why.empty()) logKept(name, path, why);
    }
}
