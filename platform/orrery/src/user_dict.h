// The words a user has chosen, with how often and how recently. Saved as
// "ORUD": magic, u32 version 1, u32 clock, u32 entry count, entries (u32 uses,
// u32 last use, u8 unit count, UTF-16LE units, u8 byte count, ASCII pinyin
// "ni'hao"), then a u32 FNV-1a checksum of everything before it. Entries are
// written in text order, so equal states give equal bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lexicon.h"

namespace orrery {

class UserDict {
public:
    static constexpr size_t kCapacity = 60000;

    // An empty block is an empty dictionary. 0 or ORR_E_RES_FORMAT.
    static int parse(const void* data, size_t size, UserDict& out);
    std::string serialize() const;

    void learn(const std::u16string& text, const std::vector<uint16_t>& syllables);
    bool remove(const std::u16string& text);  // every reading of the text
    void clear();

    size_t size() const { return entries_.size(); }
    uint32_t uses(const std::u16string& text, const std::vector<uint16_t>& syllables) const;
    // The words as a searchable lexicon whose weights are the use counts.
    const Lexicon& lexicon() const;

private:
    struct Use {
        uint32_t count = 0;
        uint32_t lastUsed = 0;
    };
    using Key = std::pair<std::u16string, std::vector<uint16_t>>;
    void evictIfFull();

    std::map<Key, Use> entries_;
    uint32_t clock_ = 0;
    mutable Lexicon lexicon_;
    mutable bool lexiconStale_ = true;
};

}  // namespace orrery
