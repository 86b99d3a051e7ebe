/*
 * Turns full-pinyin keys into a syllable lattice, either all at once or one key at a time.
 * addReadings gathers every reading of one key run, each with its penalty: exact syllable, fuzzy
 * variants, aliases, corrections, bare-initial abbreviations and, at the input's end, prefixes.
 * splitFullPinyin reads every run up to the next apostrophe from each reached node.
 * extendFullPinyin re-reads only runs touching the last key and fetches their readings from a
 * ReadingCache keyed by runKey.
 */
#include "full_pinyin_splitter.h"

#include "fuzzy_rules.h"
#include "scoring.h"
#include "spelling_table.h"
#include "syllable_inventory.h"

namespace orrery {
namespace {

// Every reading of the keys [start, end) as one syllable.
void addReadings(SyllableLattice& lat, int node, int start, int end, bool atInputEnd,
                 const SplitOptions& opt) {
    const std::string keys = lat.input().substr(start, end - start);
    const int id = SyllableInventory::idOf(keys);
    if (id >= 0) lat.addAlt(node, start, end, id, 0);
    for (int v : fuzzyVariants(keys, opt.fuzzyMask)) lat.addAlt(node, start, end, v, kFuzzyPenalty);
    if (opt.aliases) {
        const int a = opt.aliases->lookup(keys);
        if (a >= 0) lat.addAlt(node, start, end, a, kAliasPenalty);
    }
    if (opt.corrections) {
        const int c = opt.corrections->lookup(keys);
        if (c >= 0) lat.addAlt(node, start, end, c, kCorrectionPenalty);
    }
    if (SyllableInventory::isInitial(keys)) {
        for (int s : SyllableInventory::withInitial(keys))
            lat.addAlt(node, start, end, s, kAbbreviationPenalty);
    }
    if (atInputEnd) {
        for (int s : SyllableInventory::withPrefix(keys)) lat.addAlt(node, start, end, s, kPartialPenalty);
    }
}

// A letter run of at most seven keys and whether it ends the input, as a number.
uint64_t runKey(const std::string& input, int start, int end, bool atInputEnd) {
    // One end-of-input bit, five bits per letter (a=1 ... z=26), then three length bits: "ab" not
    // at the end is ((1<<5|2)<<3)|2 = 274, and the length bits keep every key non-zero.
    uint64_t key = atInputEnd ? 1 : 0;
    for (int i = start; i < end; ++i) key = key << 5 | static_cast<uint64_t>(input[i] - 'a' + 1);
    return key << 3 | static_cast<uint64_t>(end - start);
}

}  // namespace

const std::vector<SyllableAlt>* ReadingCache::find(uint64_t key) const {
    // A place holds only the last run hashed onto it, so another key there is a miss.
    if (places_.empty()) return nullptr;
    const Place& p = places_[placeOf(key)];
    return p.key == key ? &p.alts : nullptr;
}

const std::vector<SyllableAlt>& ReadingCache::add(uint64_t key, const std::vector<SyllableAlt>& alts) {
    // Places are allocated once and never resized, so the returned reference holds until another
    // run overwrites that place.
    if (places_.empty()) places_.resize(kPlaces);
    Place& p = places_[placeOf(key)];
    p.key = key;
    p.alts.assign(alts.begin(), alts.end());
    return p.alts;
}

void ReadingCache::clear() {
    for (Place& p : places_) p.key = 0;
}

SyllableLattice splitFullPinyin(const std::string& input, const SplitOptions& options) {
    SyllableLattice lat(input);
    const int n = lat.size();
    std::vector<bool> reached(n + 1, false);
    reached[0] = true;
    for (int node = 0; node < n; ++node) {
        if (!reached[node]) continue;
        const int start = lat.nodeAfter(node);
        int runEnd = start;
        while (runEnd < n && input[runEnd] != '\'') ++runEnd;
        // Runs stop at an apostrophe, and atInputEnd holds only for a run reaching the last key,
        // so a run before an apostrophe gets no prefix readings.
        for (int len = 1; len <= SyllableInventory::kMaxSpelling + 1 && start + len <= runEnd; ++len) {
            addReadings(lat, node, start, start + len, start + len == n, options);
        }
        for (int index : lat.arcsFrom(node)) reached[lat.arc(index).to] = true;
    }
    return lat;
}

void extendFullPinyin(SyllableLattice& lat, char key, const SplitOptions& options, ReadingCache& cache) {
    const int oldEnd = lat.size();
    lat.appendKey(key);
    const int n = lat.size();
    constexpr int maxLen = kMaxArcKeys;
    static_assert(SyllableInventory::kMaxSpelling + 1 == kMaxArcKeys, "arc length");
    // Arcs from a node come in the order of their length: those to the old
    // end (now final) before those to the new one.
    for (int node = n - 1 - maxLen > 0 ? n - 1 - maxLen : 0; node <= oldEnd; ++node) {
        if (!lat.reached(node)) continue;
        // The arc to oldEnd is read again as not ending the input, so it loses its prefix
        // readings; the arc to n takes the new key as the end.
        for (int end = oldEnd; end <= n; ++end) {
            const int len = end - node;
            if (len < 1 || len > maxLen) continue;
            const uint64_t run = runKey(lat.input(), node, end, end == n);
            const std::vector<SyllableAlt>* alts = cache.find(run);
            if (!alts) {
                // Read the run once on a lattice of its own, then keep its readings.
                SyllableLattice one(lat.input().substr(node, len));
                addReadings(one, 0, 0, len, end == n, options);
                // A run with no readings is stored as an empty list, so it is not read again.
                alts = &cache.add(run, one.arcsFrom(0).empty() ? std::vector<SyllableAlt>()
                                                               : one.arc(one.arcsFrom(0).front()).alts);
            }
            lat.addArc(node, node, end, *alts);
        }
    }
}

}  // namespace orrery
