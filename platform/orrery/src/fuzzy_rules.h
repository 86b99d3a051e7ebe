// Fuzzy syllables: pairs of initials or finals the user wants treated alike.
// Each pair owns two bits of the mask, one per direction: the lower bit lets
// the first spelling also stand for the second (z -> zh), the higher bit the
// reverse (zh -> z).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orrery {

enum FuzzyBits : uint32_t {
    kFuzzyZ_Zh = 0x1,
    kFuzzyZh_Z = 0x2,
    kFuzzyC_Ch = 0x4,
    kFuzzyCh_C = 0x8,
    kFuzzyS_Sh = 0x10,
    kFuzzySh_S = 0x20,
    kFuzzyF_H = 0x40,
    kFuzzyH_F = 0x80,
    kFuzzyL_N = 0x100,
    kFuzzyN_L = 0x200,
    kFuzzyAn_Ang = 0x400,
    kFuzzyAng_An = 0x800,
    kFuzzyEn_Eng = 0x1000,
    kFuzzyEng_En = 0x2000,
    kFuzzyIn_Ing = 0x4000,
    kFuzzyIng_In = 0x8000,
    kFuzzyR_L = 0x100000,
    kFuzzyL_R = 0x200000,
};

constexpr uint32_t kFuzzyAllBits = 0x30FFFF;

// The syllable ids a typed spelling may also mean under the mask (the spelling
// itself excluded). The spelling need not be a syllable itself ("fong" -> hong).
std::vector<int> fuzzyVariants(std::string_view typed, uint32_t mask);

}  // namespace orrery
