/*
 * Builds the syllable lattice for double-pinyin keys, walking only nodes already reached. From
 * each one it adds an arc per syllable of the next key pair, with that syllable's fuzzy variants
 * at a penalty. Where a lone key ends the input or stands before an apostrophe, it adds arcs for
 * every syllable with that key's initial.
 */
#include "double_pinyin_splitter.h"

#include "double_pinyin_scheme.h"
#include "fuzzy_rules.h"
#include "scoring.h"
#include "syllable_inventory.h"

namespace orrery {

SyllableLattice splitDoublePinyin(const std::string& input, const DoublePinyinTable& table,
                                  uint32_t fuzzyMask) {
    SyllableLattice lat(input);
    const int n = lat.size();
    std::vector<bool> reached(n + 1, false);
    reached[0] = true;
    for (int node = 0; node < n; ++node) {
        if (!reached[node]) continue;
        const int start = lat.nodeAfter(node);
        if (start >= n) continue;
        if (start + 1 < n) {
            for (int id : table.pair(input[start], input[start + 1])) {
                lat.addAlt(node, start, start + 2, id, 0);
                for (int v : fuzzyVariants(SyllableInventory::spelling(id), fuzzyMask)) {
                    lat.addAlt(node, start, start + 2, v, kFuzzyPenalty);
                }
            }
        }
        // A key that ends the input gets the partial penalty; a key closed off by an apostrophe
        // gets the abbreviation penalty.
        if (lat.nodeAfter(start + 1) == n || input[start + 1] == '\'') {
            const float penalty = start + 1 == n ? kPartialPenalty : kAbbreviationPenalty;
            for (int id : table.initialOnly(input[start])) lat.addAlt(node, start, start + 1, id, penalty);
        }
        for (int index : lat.arcsFrom(node)) reached[lat.arc(index).to] = true;
    }
    return lat;
}

}  // namespace orrery
