/*
 * Builds and queries the lattice of syllable readings over the typed keys. Arcs live in one
 * vector, and two indexes are kept in step with it. byFrom_ lists arc indices per start node in
 * the order they were added. byLength_ holds, per start node and key count, the index of the
 * latest arc with that span, or -1. addAlt merges a reading into an arc with the same end and
 * syllable start, while addArc always appends a new arc. appendKey extends the input and unindexes
 * the arcs that ended at the old end, and keySpace turns a path of arc indices back into the keys
 * it covers.
 */
#include "syllable_lattice.h"

#include <cctype>

namespace orrery {

namespace {

// A byLength_ row: slots 1..kMaxArcKeys are spans, slot 0 stays unused because an arc always
// covers at least one key, and -1 means no arc.
std::array<int32_t, kMaxArcKeys + 1> noArcs() {
    std::array<int32_t, kMaxArcKeys + 1> a;
    a.fill(-1);
    return a;
}

}  // namespace

// One byFrom_ list and one byLength_ row for each node from 0 through size() inclusive, so the
// node after the last key has entries too.
SyllableLattice::SyllableLattice(std::string input)
    : input_(std::move(input)), byFrom_(input_.size() + 1), byLength_(input_.size() + 1, noArcs()) {}

void SyllableLattice::indexArc(int index) {
    const SyllableArc& a = arcs_[index];
    const int len = a.to - a.from;
    // A span longer than kMaxArcKeys (possible when apostrophes are skipped) is reachable only
    // through byFrom_, so arcBetween gives -1 for it; a later arc over the same span takes over
    // the slot.
    if (len >= 1 && len <= kMaxArcKeys) byLength_[a.from][len] = index;
}

int SyllableLattice::nodeAfter(int pos) const {
    while (pos < size() && input_[pos] == '\'') ++pos;
    return pos;
}

void SyllableLattice::appendKey(char key) {
    const int end = size();
    // Only the newest arc from each node is checked, and at most one is dropped per node, because
    // in a letters-only lattice grown key by key the arc ending at the old end is the last one
    // added from its node.
    for (int node = end > kMaxArcKeys ? end - kMaxArcKeys : 0; node < end; ++node) {
        std::vector<int>& list = byFrom_[node];
        if (!list.empty() && arcs_[list.back()].to == end) {
            list.pop_back();
            // The arc stays in arcs_ and only leaves the indexes, so every other arc keeps its
            // index and arcBetween(node, end) gives -1 until the splitter adds it again.
            byLength_[node][end - node] = -1;
        }
    }
    input_ += key;
    // Entries for the new end node keep both indexes one longer than the input.
    byFrom_.emplace_back();
    byLength_.push_back(noArcs());
}

bool SyllableLattice::reached(int node) const {
    if (node == 0) return true;
    // Looks back at most kMaxArcKeys positions, the longest span of a letters-only arc.
    for (int from = node > kMaxArcKeys ? node - kMaxArcKeys : 0; from < node; ++from) {
        for (int index : byFrom_[from]) {
            if (arcs_[index].to == node) return true;
        }
    }
    return false;
}

void SyllableLattice::addAlt(int from, int keyStart, int keyEnd, int id, float penalty) {
    // The end node lies past any apostrophes after the syllable: for "xi'an" with keyEnd 2,
    // input_[2] is an apostrophe, so to is 3.
    const int to = nodeAfter(keyEnd);
    for (int index : byFrom_[from]) {
        SyllableArc& a = arcs_[index];
        // Arcs from byFrom_[from] already share from, so a match needs only the same end node and
        // the same syllable start.
        if (a.to != to || a.keyStart != keyStart) continue;
        for (SyllableAlt& alt : a.alts) {
            if (alt.id == id) {
                // A repeated reading keeps one entry with the smaller penalty: 0.5 then 0.2 leaves
                // 0.2, and 0.2 then 0.5 also leaves 0.2.
                if (penalty < alt.penalty) alt.penalty = penalty;
                return;
            }
        }
        a.alts.push_back({static_cast<uint16_t>(id), penalty});
        a.mark(static_cast<uint16_t>(id));
        return;
    }
    SyllableArc a;
    a.from = from;
    a.keyStart = keyStart;
    a.to = to;
    a.alts.push_back({static_cast<uint16_t>(id), penalty});
    a.mark(static_cast<uint16_t>(id));
    // The index is taken before push_back, so it equals the new arc's position in arcs_.
    byFrom_[from].push_back(static_cast<int>(arcs_.size()));
    arcs_.push_back(std::move(a));
    indexArc(static_cast<int>(arcs_.size()) - 1);
}

void SyllableLattice::addArc(int from, int keyStart, int keyEnd, const std::vector<SyllableAlt>& alts) {
    // With no readings, nothing is added, so this method never creates an arc without an
    // alternative.
    if (alts.empty()) return;
    SyllableArc a;
    a.from = from;
    a.keyStart = keyStart;
    a.to = nodeAfter(keyEnd);
    a.alts = alts;
    for (const SyllableAlt& alt : alts) a.mark(alt.id);
    byFrom_[from].push_back(static_cast<int>(arcs_.size()));
    arcs_.push_back(std::move(a));
    indexArc(static_cast<int>(arcs_.size()) - 1);
}

// Each arc adds input_[from, to), apostrophes included, so the arcs of a path give each covered
// key once; for "xi'an" the arcs 0..3 and 3..5 give "Xi'An".
std::string SyllableLattice::keySpace(const int* arcPath, size_t count) const {
    std::string out;
    for (size_t k = 0; k < count; ++k) {
        const SyllableArc& a = arcs_[arcPath[k]];
        for (int i = a.from; i < a.to; ++i) {
            const char c = input_[i];
            out += i == a.keyStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        }
    }
    return out;
}

}  // namespace orrery
