/*
 * Lists the syllable ids a typed spelling could mean under a fuzzy mask. fuzzyVariants splits the
 * spelling into initial and final and expands each through the enabled swap tables. It keeps every
 * combined spelling, other than the typed one, that names a known syllable, each id once in
 * first-found order.
 */
#include "fuzzy_rules.h"

#include <algorithm>

#include "syllable_inventory.h"

namespace orrery {
namespace {

struct Swap {
    uint32_t bit;
    const char* from;
    const char* to;
};

const Swap kInitialSwaps[] = {
    {kFuzzyZ_Zh, "z", "zh"}, {kFuzzyZh_Z, "zh", "z"}, {kFuzzyC_Ch, "c", "ch"}, {kFuzzyCh_C, "ch", "c"},
    {kFuzzyS_Sh, "s", "sh"}, {kFuzzySh_S, "sh", "s"}, {kFuzzyF_H, "f", "h"},   {kFuzzyH_F, "h", "f"},
    {kFuzzyL_N, "l", "n"},   {kFuzzyN_L, "n", "l"},   {kFuzzyR_L, "r", "l"},   {kFuzzyL_R, "l", "r"},
};

// Finals are matched on their ending so that "ian"/"iang" and "uan"/"uang" pair too.
const Swap kFinalSwaps[] = {
    {kFuzzyAn_Ang, "an", "ang"}, {kFuzzyAng_An, "ang", "an"}, {kFuzzyEn_Eng, "en", "eng"},
    {kFuzzyEng_En, "eng", "en"}, {kFuzzyIn_Ing, "in", "ing"}, {kFuzzyIng_In, "ing", "in"},
};

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::vector<std::string> initialChoices(std::string_view initial, uint32_t mask) {
    std::vector<std::string> out{std::string(initial)};
    for (const Swap& s : kInitialSwaps) {
        // Initials swap only on an exact match, so with z -> zh the initial "zh" is not touched.
        if ((mask & s.bit) && initial == s.from) out.emplace_back(s.to);
    }
    return out;
}

std::vector<std::string> finalChoices(std::string_view fin, uint32_t mask) {
    std::vector<std::string> out{std::string(fin)};
    for (const Swap& s : kFinalSwaps) {
        // "ang" ends with "ng", not "an": the ending test keeps an->ang from firing on ang.
        if ((mask & s.bit) && endsWith(fin, s.from) && !endsWith(fin, s.to)) {
            // The matched ending is replaced: "ian" under an -> ang becomes "iang".
            std::string f(fin.substr(0, fin.size() - std::string_view(s.from).size()));
            out.push_back(f + s.to);
        }
    }
    return out;
}

}  // namespace

std::vector<int> fuzzyVariants(std::string_view typed, uint32_t mask) {
    std::vector<int> out;
    // E.g. "zan" with z -> zh and an -> ang: {z, zh} times {an, ang} tries zang, zhan and zhang,
    // each kept if the inventory knows it.
    if (mask == 0 || typed.empty()) return out;
    const std::string_view initial = SyllableInventory::initialOf(typed);
    const std::string_view fin = typed.substr(initial.size());
    for (const std::string& i : initialChoices(initial, mask)) {
        for (const std::string& f : finalChoices(fin, mask)) {
            const std::string candidate = i + f;
            if (candidate == typed) continue;
            const int id = SyllableInventory::idOf(candidate);
            if (id >= 0 && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        }
    }
    return out;
}

}  // namespace orrery
