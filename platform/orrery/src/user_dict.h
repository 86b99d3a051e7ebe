// The words a user has chosen, with how often and how recently. Saved as
// "ORUD": magic, u32 version 1, u32 clock, u32 entry count, entries (u32 uses,
// u32 last use, u8 unit count, UTF-16LE units, u8 byte count, ASCII pinyin
// "ni'hao"), then a u32 FNV-1a checksum of everything before it. Entries are
// written in text order, so equal states give equal bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lexicon.h"
#include "user_word_store.h"

namespace orrery {

class UserDict {
public:
    using Snapshot = UserWordStore::Snapshot;

    static constexpr size_t kCapacity = 60000;
    // Words changed (learned or evicted) since the search index of the
    // settled words was built before it is built again, on a thread of its
    // own from a snapshot; only when this many more changed before that build
    // is done is it waited for.
    static constexpr size_t kRecentLimit = 512;
    static constexpr size_t kRecentWaitLimit = 8 * kRecentLimit;

    UserDict();
    ~UserDict();
    UserDict(UserDict&&);
    UserDict& operator=(UserDict&&);

    // An empty block is an empty dictionary. 0 or ORR_E_RES_FORMAT.
    static int parse(const void* data, size_t size, UserDict& out);
    // The words as they are now: taken in the time of a copy of some pointers,
    // serialised on any thread while words go on being learned.
    std::shared_ptr<const Snapshot> snapshot() const { return words_.snapshot(); }
    // A save asks twice, for the size and then for the bytes: the snapshot
    // whose size was given is kept for the bytes (a new one when none is).
    std::shared_ptr<const Snapshot> saveSnapshot(bool sizeOnly) const;
    // Its bytes were taken: it is no longer kept.
    void saved(const Snapshot* snapshot) const;
    std::string serialize() const { return snapshot()->serialize(); }

    void learn(const std::u16string& text, const std::vector<uint16_t>& syllables);
    bool remove(const std::u16string& text);  // every reading of the text
    void clear();

    size_t size() const { return words_.size(); }
    uint32_t uses(const std::u16string& text, const std::vector<uint16_t>& syllables) const;
    // The words as searchable lexicons whose weights are the use counts. A word
    // learned costs a rebuild of the small recent one only: the settled one is
    // rebuilt from every word once kRecentLimit words changed (or at once when
    // one was removed). A word may be in both; the recent one holds its
    // current, higher count, so its entry wins wherever both are offered. An
    // evicted word may stay in the settled one, with its lowest count, until
    // that rebuild. Both change only with the dictionary's own changes.
    const Lexicon& settledLexicon() const;
    const Lexicon& recentLexicon() const;
    // Waits for a rebuild of the settled index under way and takes it.
    void finishIndexBuild();

private:
    using Key = std::pair<std::u16string, std::vector<uint16_t>>;
    struct IndexBuild;
    void startIndexBuild();
    // Takes a finished rebuild (with `wait`, one under way); true when it did.
    bool takeIndexBuild(bool wait);
    void refreshLexicons() const;
    size_t changedSinceBuild() const { return recentKeys_.size() + evictedSinceBuild_; }

    UserWordStore words_;
    mutable Lexicon settled_;
    mutable Lexicon recent_;
    // Words changed since the snapshot settled_ was built from, each with the
    // serial of its last change.
    mutable std::map<Key, uint64_t> recentKeys_;
    uint64_t changes_ = 0;
    mutable size_t evictedSinceBuild_ = 0;
    mutable bool settledStale_ = true;
    mutable bool recentStale_ = true;
    std::unique_ptr<IndexBuild> build_;
    mutable std::shared_ptr<const Snapshot> saving_;
};

}  // namespace orrery
