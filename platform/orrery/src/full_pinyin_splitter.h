// Reads full-pinyin keys into a syllable lattice: whole syllables, accepted
// alternative spellings, typing slips, fuzzy pairs, bare initials standing for
// a whole syllable (abbreviations such as "nh") and the unfinished syllable at
// the end of the input.
#pragma once

#include <cstdint>
#include <string>

#include "syllable_lattice.h"

namespace orrery {

class SpellingTable;

struct SplitOptions {
    uint32_t fuzzyMask = 0;
    const SpellingTable* aliases = nullptr;
    const SpellingTable* corrections = nullptr;
};

SyllableLattice splitFullPinyin(const std::string& input, const SplitOptions& options);

// The same lattice grown by one key: `lattice` holds the input before `key`,
// letters only, and `key` is a letter. Arcs ending before the old end keep
// their indices.
void extendFullPinyin(SyllableLattice& lattice, char key, const SplitOptions& options);

}  // namespace orrery
