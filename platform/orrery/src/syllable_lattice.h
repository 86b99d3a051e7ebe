// The syllable lattice of a pinyin input: every way a stretch of the typed
// keys can be read as one syllable. Nodes are input positions; an arc runs
// from a node over the keys of one syllable (and any apostrophes after them)
// to the next node, and carries the syllables it may mean with the penalty
// each reading costs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orrery {

// The most keys one arc covers (the longest spelling and one more, for typing slips).
constexpr int kMaxArcKeys = 7;

struct SyllableAlt {
    uint16_t id = 0;
    float penalty = 0;
};

struct SyllableArc {
    int from = 0;      // node: where the arc's keys start (leading apostrophes included)
    int keyStart = 0;  // first key of the syllable itself
    int to = 0;        // next node, after any apostrophes that follow
    std::vector<SyllableAlt> alts;
    // Which syllable ids the alternatives hold, to meet a dictionary node's
    // few children without looking up every alternative.
    static constexpr int kIdWords = 7;
    uint64_t ids[kIdWords] = {};
    bool has(uint16_t id) const { return id < 64 * kIdWords && (ids[id / 64] >> (id % 64) & 1) != 0; }
    void mark(uint16_t id) {
        if (id < 64 * kIdWords) ids[id / 64] |= uint64_t{1} << (id % 64);
    }
};

class SyllableLattice {
public:
    SyllableLattice() = default;
    explicit SyllableLattice(std::string input);

    // Adds a reading; an arc with the same span gains the alternative
    // (the lower penalty wins when the syllable is already there).
    void addAlt(int from, int keyStart, int keyEnd, int id, float penalty);
    // A new arc with these readings (none yet over the span).
    void addArc(int from, int keyStart, int keyEnd, const std::vector<SyllableAlt>& alts);

    // Letters-only lattices grow key by key: the new key is appended, and the
    // arcs that ended at the old end (they carried the readings of an
    // unfinished syllable) are dropped so that the splitter adds them again.
    // Arcs ending earlier keep their index.
    void appendKey(char key);
    // Node 0, or a node some arc ends at.
    bool reached(int node) const;

    const std::string& input() const { return input_; }
    int size() const { return static_cast<int>(input_.size()); }
    // The node reached after position pos: skips apostrophes.
    int nodeAfter(int pos) const;
    const std::vector<int>& arcsFrom(int node) const { return byFrom_[node]; }
    // Letters-only lattices: the arc from one node to another, or -1.
    int arcBetween(int from, int to) const {
        const int len = to - from;
        return len >= 1 && len <= kMaxArcKeys ? byLength_[from][len] : -1;
    }
    const SyllableArc& arc(int index) const { return arcs_[index]; }

    // The keys of a path of arcs with each syllable's first key upper-cased
    // ("NiHao", "Xi'An"): one character per input character covered.
    std::string keySpace(const std::vector<int>& arcPath) const {
        return keySpace(arcPath.data(), arcPath.size());
    }
    std::string keySpace(const int* arcPath, size_t count) const;

private:
    void indexArc(int index);

    std::string input_;
    std::vector<SyllableArc> arcs_;
    std::vector<std::vector<int>> byFrom_;
    std::vector<std::array<int32_t, kMaxArcKeys + 1>> byLength_;  // arc by node and length
};

}  // namespace orrery
