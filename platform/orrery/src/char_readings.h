// The most common reading of each single character (learning a word given as
// text, word-to-pinyin): sorted pairs, not a whole lexicon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orrery {

class CharReadings {
public:
    // From a dictionary of any format parseLexicon reads; 0 or its error.
    static int parse(const void* data, size_t size, CharReadings& out);

    // The first syllable of the heaviest entry of the character, or -1.
    int syllableOf(char16_t unit) const;
    // Entries of the dictionary it was read from.
    size_t size() const { return entries_; }

private:
    struct Pair {
        char16_t unit;
        uint16_t syllable;
    };
    std::vector<Pair> pairs_;  // by unit
    size_t entries_ = 0;
};

}  // namespace orrery
