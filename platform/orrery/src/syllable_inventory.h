// The fixed inventory of pinyin syllables. A syllable's id is its index in
// the sorted inventory; ids appear in internal codes, so the list only grows
// at its end if it ever grows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orrery {

class SyllableInventory {
public:
    static constexpr int kMaxSpelling = 6;

    static int count();
    static int idOf(std::string_view spelling);                    // -1 when not a syllable
    static const std::string& spelling(int id);                    // "" for a bad id
    static bool isInitial(std::string_view text);                  // "b".."w", "zh", "ch", "sh"
    static std::string_view initialOf(std::string_view syllable);  // "" for zero initial
    static std::string_view finalOf(std::string_view syllable);
    static const std::vector<int>& withInitial(std::string_view initial);
    static std::vector<int> withPrefix(std::string_view prefix);
};

}  // namespace orrery
