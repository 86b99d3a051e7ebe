// Reads full-pinyin keys into a syllable lattice: whole syllables, accepted
// alternative spellings, typing slips, fuzzy pairs, bare initials standing for
// a whole syllable (abbreviations such as "nh") and the unfinished syllable at
// the end of the input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "syllable_lattice.h"

namespace orrery {

class SpellingTable;

struct SplitOptions {
    uint32_t fuzzyMask = 0;
    const SpellingTable* aliases = nullptr;
    const SpellingTable* corrections = nullptr;
};

SyllableLattice splitFullPinyin(const std::string& input, const SplitOptions& options);

// The readings of letter runs already looked up, for one set of options
// (clear it when they change): typing meets the same runs again and again.
// A fixed number of places, each holding the last run that fell on it, so
// its size settles.
class ReadingCache {
public:
    const std::vector<SyllableAlt>* find(uint64_t key) const;
    const std::vector<SyllableAlt>& add(uint64_t key, const std::vector<SyllableAlt>& alts);
    void clear();

private:
    static constexpr size_t kPlaces = 512;
    struct Place {
        uint64_t key = 0;  // 0: empty (a run key is never 0)
        std::vector<SyllableAlt> alts;
    };
    size_t placeOf(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> 55; }
    std::vector<Place> places_;
};

// The same lattice grown by one key: `lattice` holds the input before `key`,
// letters only, and `key` is a letter. Arcs ending before the old end keep
// their indices.
void extendFullPinyin(SyllableLattice& lattice, char key, const SplitOptions& options, ReadingCache& cache);

}  // namespace orrery
