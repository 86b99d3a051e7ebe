// Reads double-pinyin keys into a syllable lattice: key pairs from the left,
// a lone key before an apostrophe or at the end as an unfinished syllable.
#pragma once

#include <cstdint>
#include <string>

#include "syllable_lattice.h"

namespace orrery {

class DoublePinyinTable;

SyllableLattice splitDoublePinyin(const std::string& input, const DoublePinyinTable& table,
                                  uint32_t fuzzyMask);

}  // namespace orrery
