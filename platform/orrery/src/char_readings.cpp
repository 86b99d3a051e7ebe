/*
 * Builds a compact table from any dictionary parseLexicon accepts. Each distinct single-unit entry
 * text gets one pair holding the first syllable of the entry the lexicon's text search returns
 * first. The pairs are sorted by unit so syllableOf can binary-search them.
 */
#include "char_readings.h"

#include <algorithm>
#include <string>

#include "lexicon.h"
#include "lexicon_format.h"
#include "orrery/orr_sdk.h"

namespace orrery {

int CharReadings::parse(const void* data, size_t size, CharReadings& out) {
    Lexicon lex;
    const int rc = parseLexicon(data, size, lex, nullptr);
    if (rc != ORR_OK) return rc;
    CharReadings table;
    // Counts every lexicon entry, not only the pairs kept.
    table.entries_ = lex.size();
    std::vector<char16_t> units;
    for (uint32_t i = 0; i < lex.size(); ++i) {
        if (lex.entry(i).text.size() == 1) units.push_back(lex.entry(i).text[0]);
    }
    std::sort(units.begin(), units.end());
    // Duplicates go first, so each character is searched once and gets at most one pair.
    units.erase(std::unique(units.begin(), units.end()), units.end());
    table.pairs_.reserve(units.size());
    for (char16_t unit : units) {
        // The same entry the lexicon's own text search puts first.
        const std::vector<uint32_t> found = lex.findText(std::u16string(1, unit));
        // A character whose found entry has no syllables gets no pair, so syllableOf answers -1
        // for it.
        if (found.empty() || lex.entry(found.front()).syllables.empty()) continue;
        table.pairs_.push_back({unit, lex.entry(found.front()).syllables.front()});
    }
    table.pairs_.shrink_to_fit();
    out = std::move(table);
    return ORR_OK;
}

int CharReadings::syllableOf(char16_t unit) const {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), unit,
                               [](const Pair& p, char16_t u) { return p.unit < u; });
    return it != pairs_.end() && it->unit == unit ? it->syllable : -1;
}

}  // namespace orrery
