/*
 * Builds a dictionary in two phases. add() appends each word's text and syllables to shared
 * blocks. finish() then fixes each entry's views into those blocks, sorts the entries, builds a
 * trie over syllable ids and builds a text-sorted index. child() walks the trie,
 * wordsBegin/wordsEnd give the words ending at a node, and findText/withTextPrefix search the text
 * index. Searching is only meaningful after finish(), since until then each syllable span holds
 * just a count.
 */
#include "lexicon.h"

#include <algorithm>
#include <cmath>

#include "syllable_inventory.h"

namespace orrery {

void Lexicon::add(std::u16string text, std::vector<uint16_t> syllables, uint32_t weight) {
    LexEntry e;
    e.hash = textHash(text);
    // The blocks may still move: views and spans keep only their sizes until finish().
    textBlock_.insert(textBlock_.end(), text.begin(), text.end());
    e.text = std::u16string_view(textBlock_.data() + textBlock_.size() - text.size(), text.size());
    e.weight = weight;
    // Precomputed so callers need no log per look-up; weight 0 gives ln 1 = 0.
    e.lnWeight1 = std::log(static_cast<double>(weight) + 1.0);
    syllableBlock_.insert(syllableBlock_.end(), syllables.begin(), syllables.end());
    e.syllables = SyllableSpan(nullptr, static_cast<uint32_t>(syllables.size()));
    entries_.push_back(std::move(e));
}

void Lexicon::finish() {
    textBlock_.shrink_to_fit();
    syllableBlock_.shrink_to_fit();
    entries_.shrink_to_fit();
    // Both blocks were appended in entry order, so each entry's slice starts where the previous
    // one ended: entries with 2 and 3 syllables get syllable offsets 0 and 2.
    size_t offset = 0;
    size_t textOffset = 0;
    for (LexEntry& e : entries_) {
        const uint32_t count = static_cast<uint32_t>(e.syllables.size());
        e.syllables = SyllableSpan(syllableBlock_.data() + offset, count);
        offset += count;
        const size_t units = e.text.size();
        e.text = std::u16string_view(textBlock_.data() + textOffset, units);
        textOffset += units;
    }
    // Clearing makes a repeated finish() rebuild the trie rather than append to it.
    nodes_.clear();
    edges_.clear();
    words_.clear();
    totalWeight_ = 0;
    for (const LexEntry& e : entries_) totalWeight_ += e.weight;
    std::vector<uint32_t> order(entries_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Orders by syllable sequence, heavier first on ties. A sequence sorts before its extensions
    // ([3] before [3,5]), which build() relies on to find a node's own words at the front of its
    // range, best first.
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const LexEntry& x = entries_[a];
        const LexEntry& y = entries_[b];
        if (!std::equal(x.syllables.begin(), x.syllables.end(), y.syllables.begin(), y.syllables.end()))
            return std::lexicographical_compare(x.syllables.begin(), x.syllables.end(), y.syllables.begin(),
                                                y.syllables.end());
        return x.weight > y.weight;
    });
    build(order, 0, order.size(), 0);
    // A direct table so child() at the root needs no search; ids beyond the table fall back to the
    // search below.
    rootChild_.assign(SyllableInventory::count(), -1);
    for (uint32_t e = nodes_[0].childBegin; e < nodes_[0].childEnd; ++e) {
        if (edges_[e].syllable < rootChild_.size())
            rootChild_[edges_[e].syllable] = static_cast<int32_t>(edges_[e].node);
    }
    // Starting from the syllable order, the stable sort keeps that order among entries with equal
    // text and weight.
    byText_.assign(order.begin(), order.end());
    std::stable_sort(byText_.begin(), byText_.end(), [this](uint32_t a, uint32_t b) {
        if (entries_[a].text != entries_[b].text) return entries_[a].text < entries_[b].text;
        return entries_[a].weight > entries_[b].weight;
    });
}

// Builds the node for entries [begin, end) that share their first `depth`
// syllables; children are laid out contiguously after the recursion.
uint32_t Lexicon::build(std::vector<uint32_t>& order, size_t begin, size_t end, size_t depth) {
    // The node's index is taken before recursing, so a parent always precedes its children in
    // nodes_.
    const uint32_t self = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({});
    size_t i = begin;
    nodes_[self].wordBegin = static_cast<uint32_t>(words_.size());
    while (i < end && entries_[order[i]].syllables.size() == depth) words_.push_back(order[i++]);
    nodes_[self].wordEnd = static_cast<uint32_t>(words_.size());
    // Children are gathered locally because the recursive calls append their own edges; appending
    // after the recursion keeps each node's edges one contiguous slice in ascending syllable
    // order. For a range [1],[1,2],[1,4] at depth 1, [1] becomes a word here and two children
    // follow for 2 and 4.
    std::vector<Edge> kids;
    while (i < end) {
        const uint16_t s = entries_[order[i]].syllables[depth];
        size_t j = i;
        while (j < end && entries_[order[j]].syllables[depth] == s) ++j;
        kids.push_back({s, build(order, i, j, depth + 1)});
        i = j;
    }
    nodes_[self].childBegin = static_cast<uint32_t>(edges_.size());
    edges_.insert(edges_.end(), kids.begin(), kids.end());
    nodes_[self].childEnd = static_cast<uint32_t>(edges_.size());
    return self;
}

int Lexicon::child(int node, uint16_t syllable) const {
    if (node < 0) return -1;
    // The root uses its direct table when the id fits in it.
    if (node == 0 && syllable < rootChild_.size()) return rootChild_[syllable];
    const Node& n = nodes_[node];
    // With up to 8 children a linear scan is used, stopping early once an edge's syllable passes
    // the one sought, since edges are ascending; wider nodes use binary search.
    if (n.childEnd - n.childBegin <= 8) {
        for (uint32_t e = n.childBegin; e < n.childEnd; ++e) {
            if (edges_[e].syllable == syllable) return static_cast<int>(edges_[e].node);
            if (edges_[e].syllable > syllable) return -1;
        }
        return -1;
    }
    auto first = edges_.begin() + n.childBegin;
    auto last = edges_.begin() + n.childEnd;
    auto it =
        std::lower_bound(first, last, syllable, [](const Edge& e, uint16_t s) { return e.syllable < s; });
    if (it == last || it->syllable != syllable) return -1;
    return static_cast<int>(it->node);
}

const uint32_t* Lexicon::wordsBegin(int node) const { return words_.data() + nodes_[node].wordBegin; }
const uint32_t* Lexicon::wordsEnd(int node) const { return words_.data() + nodes_[node].wordEnd; }

// Equal texts are adjacent in byText_ and already heaviest first, so the run from the lower bound
// is the answer.
std::vector<uint32_t> Lexicon::findText(const std::u16string& text) const {
    auto it = std::lower_bound(byText_.begin(), byText_.end(), text,
                               [this](uint32_t a, const std::u16string& t) { return entries_[a].text < t; });
    std::vector<uint32_t> out;
    for (; it != byText_.end() && entries_[*it].text == text; ++it) out.push_back(*it);
    return out;
}

// Every text starting with the prefix sorts in one run from the lower bound. An exact match is
// left out ("ab" for prefix "ab", while "abc" and "abd" are kept). The run is then re-sorted by
// weight across texts and cut to `limit`; a limit of 0 yields nothing.
std::vector<uint32_t> Lexicon::withTextPrefix(const std::u16string& prefix, size_t limit) const {
    auto it = std::lower_bound(byText_.begin(), byText_.end(), prefix,
                               [this](uint32_t a, const std::u16string& t) { return entries_[a].text < t; });
    std::vector<uint32_t> out;
    for (; it != byText_.end(); ++it) {
        const std::u16string_view t = entries_[*it].text;
        if (t.compare(0, prefix.size(), prefix) != 0) break;
        if (t.size() > prefix.size()) out.push_back(*it);
    }
    std::stable_sort(out.begin(), out.end(),
                     [this](uint32_t a, uint32_t b) { return entries_[a].weight > entries_[b].weight; });
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace orrery
