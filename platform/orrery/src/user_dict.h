// The words a user has chosen, with how often and how recently. Saved as
// "ORUD": magic, u32 version 1, u32 clock, u32 entry count, entries (u32 uses,
// u32 last use, u8 unit count, UTF-16LE units, u8 byte count, ASCII pinyin
// "ni'hao"), then a u32 FNV-1a checksum of everything before it. Entries are
// written in text order, so equal states give equal bytes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lexicon.h"

namespace orrery {

class UserDict {
public:
    static constexpr size_t kCapacity = 60000;
    // Words changed (learned or evicted) since the last full build of the
    // search index before the next one.
    static constexpr size_t kRecentLimit = 512;

    // An empty block is an empty dictionary. 0 or ORR_E_RES_FORMAT.
    static int parse(const void* data, size_t size, UserDict& out);
    // Kept until the next change: the save asks twice (size, then bytes).
    const std::string& serialize() const;

    void learn(const std::u16string& text, const std::vector<uint16_t>& syllables);
    bool remove(const std::u16string& text);  // every reading of the text
    void clear();

    size_t size() const { return entries_.size(); }
    uint32_t uses(const std::u16string& text, const std::vector<uint16_t>& syllables) const;
    // The words as searchable lexicons whose weights are the use counts. A word
    // learned costs a rebuild of the small recent one only: the settled one is
    // rebuilt from every word once kRecentLimit words changed (or one was
    // removed). A word may be in both; the recent one holds its current, higher
    // count, so its entry wins wherever both are offered. An evicted word may
    // stay in the settled one, with its lowest count, until that rebuild.
    const Lexicon& settledLexicon() const;
    const Lexicon& recentLexicon() const;

private:
    struct Use {
        uint32_t count = 0;
        uint32_t lastUsed = 0;
    };
    using Key = std::pair<std::u16string, std::vector<uint16_t>>;
    // Drops the least used word when full; true when one was dropped.
    bool evictIfFull();
    void changed();
    void refreshLexicons() const;

    std::map<Key, Use> entries_;
    uint32_t clock_ = 0;
    mutable Lexicon settled_;
    mutable Lexicon recent_;
    mutable std::set<Key> recentKeys_;  // learned since settled_ was built
    mutable size_t evictedSinceBuild_ = 0;
    mutable bool settledStale_ = true;
    mutable bool recentStale_ = true;
    mutable std::string serialized_;
    mutable bool serializedStale_ = true;
};

}  // namespace orrery
