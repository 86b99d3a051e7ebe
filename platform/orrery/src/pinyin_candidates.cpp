/*
 * Builds the ordered candidate list for a pinyin input from a syllable lattice and a word graph
 * over the loaded lexicons. Candidates are stored as small Items that point at graph edges, the
 * best sentence or texts appended to texts_, and become Candidate or ResultWord records only when
 * requested. assemble lays out whole-input user words, the sentence, other whole-input words,
 * symbols, an English word, shorter words, rare words and custom phrases, then finish drops
 * blacklisted, filtered and repeated texts. For letters-only full pinyin, buildFullPinyin grows
 * the graph a letter at a time and assembleGrown lists only the words ending at the input's end,
 * walking the shorter ones lazily as indices are requested.
 */
#include "pinyin_candidates.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "intercode.h"
#include "lexicon.h"
#include "orrery/orr_sdk.h"
#include "resource_set.h"
#include "scoring.h"
#include "text_codec.h"

namespace orrery {
namespace {

// The list stops at this many entries, both in finish and in the count that assembleGrown reports.
constexpr size_t kMaxCandidates = 1000;
// Marks an empty slot in the settled hash table, since a real ref never equals it.
constexpr uint32_t kNoRef = 0xFFFFFFFFu;

// Main and cloud lexicons come in the resource set's order, then, only when a user dictionary is
// loaded, both its settled and its recent lexicon.
void regularSources(const ResourceSet& res, std::vector<WordSource>& out) {
    out.clear();
    for (const NamedLexicon& l : res.lexicons()) {
        if (l.role == LexiconRole::Main) out.push_back({&l.lexicon, ORR_SRC_MAIN, 0, 1, 0});
        if (l.role == LexiconRole::Cloud)
            out.push_back({&l.lexicon, ORR_SRC_CLOUD, kCloudDefaultWeight, 1, 0});
    }
    if (res.userDict().loaded) {
        const UserDict& user = res.userDict().data;
        out.push_back({&user.settledLexicon(), ORR_SRC_USER, 0, kUserBaseWeight, kUserWordBoost});
        out.push_back({&user.recentLexicon(), ORR_SRC_USER, 0, kUserBaseWeight, kUserWordBoost});
    }
}

void uncommonSources(const ResourceSet& res, std::vector<WordSource>& out) {
    out.clear();
    for (const NamedLexicon& l : res.lexicons()) {
        if (l.role == LexiconRole::Uncommon) out.push_back({&l.lexicon, ORR_SRC_UNCOMMON, 0, 1, 0});
    }
}

// Example: 1.0f has bits 0x3F800000 and 2.0f has 0x40000000, so comparing the integers compares
// the costs.
uint32_t costBits(float cost) {
    if (cost == 0) return 0;  // -0 too
    uint32_t bits;
    std::memcpy(&bits, &cost, sizeof bits);
    return bits;  // costs are never negative: the bits order as the values
}

}  // namespace

// Whole-input words first, the rest by covered length (longest first), each
// group by cost, equal ones in the order found.
void PinyinCandidates::sortEdges(std::vector<WordEdge>& edges) {
    // One integer per edge: end node (at most 63), cost, then the index, so
    // that a plain sort keeps equal edges in the order found.
    sortKeys_.clear();
    // The index sits in the key's low 16 bits, so the packed sort is used only up to 65535 edges;
    // longer lists get a stable_sort with the same order.
    if (edges.size() <= 0xFFFF) {
        for (uint32_t i = 0; i < edges.size(); ++i) {
            // Subtracting from 63 makes later ends sort first. Example: an edge to node 5 with
            // cost 1.0 at index 2 gets key (58 << 48) | (0x3F800000 << 16) | 2.
            const uint64_t to = static_cast<uint64_t>(63 - std::min(edges[i].to, 63));
            sortKeys_.push_back((to << 48) | (static_cast<uint64_t>(costBits(edges[i].cost)) << 16) | i);
        }
        std::sort(sortKeys_.begin(), sortKeys_.end());
        sortedEdges_.clear();
        for (uint64_t k : sortKeys_) sortedEdges_.push_back(edges[k & 0xFFFF]);
        // Swapping keeps both vectors' capacity for the next sort instead of allocating.
        edges.swap(sortedEdges_);
        return;
    }
    std::stable_sort(edges.begin(), edges.end(), [](const WordEdge& a, const WordEdge& b) {
        if (a.to != b.to) return a.to > b.to;
        return a.cost < b.cost;
    });
}

namespace {

// Drops apostrophe separators, so "xi'an" becomes "xian" for the symbol, English and custom-phrase
// lookups.
void lettersOnly(const std::string& input, std::string& out) {
    out.clear();
    for (char c : input) {
        if (c != '\'') out += c;
    }
}

}  // namespace

// Uppercases only the first non-apostrophe character, so "'ni'hao" becomes "'Ni'hao".
std::string wholeInputKeys(const std::string& input) {
    std::string keys = input;
    for (char& c : keys) {
        if (c != '\'') {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        }
    }
    return keys;
}

void PinyinCandidates::clear() {
    // texts_ and sentenceText_ are not cleared here; assemble and assembleGrown clear them, since
    // items may still point into them.
    items_.clear();
    order_.clear();
    walking_ = false;
    walked_.clear();
}

const WordEdge& PinyinCandidates::edgeOf(const Item& item) const {
    if (item.kind == Kind::RareEdge) return rare_.fromStart[item.index];
    if (item.kind == Kind::GroupEdge)
        return graph_.group(static_cast<int>(item.index >> 20))[item.index & 0xFFFFF];
    return graph_.fromStart[item.index];
}

std::u16string_view PinyinCandidates::textOf(const Item& item) const {
    switch (item.kind) {
        case Kind::Edge:
        case Kind::RareEdge:
        case Kind::GroupEdge:
            return edgeOf(item).entry->text;
        case Kind::Sentence:
            return sentenceText_;
        case Kind::Text:
            break;
    }
    // Text items keep an offset and length rather than a view, so they stay valid when texts_
    // grows and reallocates.
    return std::u16string_view(texts_).substr(item.index, item.textSize);
}

void PinyinCandidates::addText(std::u16string_view text, uint16_t source) {
    Item item;
    item.kind = Kind::Text;
    item.source = source;
    item.index = static_cast<uint32_t>(texts_.size());
    item.textSize = static_cast<uint32_t>(text.size());
    item.hash = textHash(text);
    texts_.append(text);
    items_.push_back(item);
}

void PinyinCandidates::build(SyllableLattice lattice, const ResourceSet& res,
                             const PinyinListOptions& options) {
    lattice_ = std::move(lattice);
    grown_ = false;
    // An empty lattice leaves an empty list; grown_ is cleared so the next buildFullPinyin
    // rebuilds instead of extending this lattice.
    if (lattice_.size() == 0) {
        clear();
        return;
    }
    regularSources(res, sources_);
    graph_.build(lattice_, sources_, res.referenceWeight(), true);
    assemble(res, options);
}

void PinyinCandidates::buildFullPinyin(const std::string& input, const SplitOptions& split,
                                       const ResourceSet& res, const PinyinListOptions& options) {
    const bool letters = !input.empty() &&
                         std::all_of(input.begin(), input.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // Only non-empty lowercase-letter inputs shorter than 64 take the incremental path, which
    // keeps every end node inside the 64 tables of firstOf_.
    if (!letters || input.size() >= 64) {
        build(splitFullPinyin(input, split), res, options);
        return;
    }
    const size_t had = static_cast<size_t>(lattice_.size());
    // Extending is valid only with unchanged resources and split options and an input that is the
    // previous one plus one letter: "nih" after "ni" extends, "nh" after "ni" rebuilds.
    const bool grows = grown_ && grownGeneration_ == res.generation() &&
                       grownSplit_.fuzzyMask == split.fuzzyMask && grownSplit_.aliases == split.aliases &&
                       grownSplit_.corrections == split.corrections && input.size() == had + 1 &&
                       input.compare(0, had, lattice_.input()) == 0;
    if (grows) {
        extendFullPinyin(lattice_, input.back(), split, readings_);
        graph_.advance(lattice_);
    } else {
        lattice_ = SyllableLattice(std::string());
        regularSources(res, sources_);
        graph_.restart(sources_, res.referenceWeight());
        // Cleared, not freed: the next input fills the same places.
        std::fill(settled_.begin(), settled_.end(), Settled{0, kNoRef});
        firstOf_.resize(64);
        for (auto& first : firstOf_) first.clear();
        settledTexts_ = 0;
        settledWords_ = 0;
        settledUpTo_ = 0;
        // Cached readings survive a rebuild unless the resources or the split options changed.
        if (grownGeneration_ != res.generation() || grownSplit_.fuzzyMask != split.fuzzyMask ||
            grownSplit_.aliases != split.aliases || grownSplit_.corrections != split.corrections)
            readings_.clear();
        // Replaying the input letter by letter leaves the graph in the same state growth would
        // have reached.
        for (char c : input) {
            extendFullPinyin(lattice_, c, split, readings_);
            graph_.advance(lattice_);
        }
        grown_ = true;
        grownGeneration_ = res.generation();
        grownSplit_ = split;
    }
    graph_.complete(lattice_);
    // When assembleGrown declines, the edges from the start are collected and the full list is
    // assembled.
    if (assembleGrown(res, options)) return;
    graph_.collectFromStart(lattice_.size());
    assemble(res, options);
}

void PinyinCandidates::assemble(const ResourceSet& res, const PinyinListOptions& options) {
    clear();
    texts_.clear();
    sentenceText_.clear();
    rare_.fromStart.clear();
    const std::string& input = lattice_.input();
    const int n = lattice_.size();
    lettersOnly(input, letters_);
    // Edges are sorted only when the graph has not already sorted them.
    if (!graph_.sorted) sortEdges(graph_.fromStart);
    const auto& edges = graph_.fromStart;
    for (uint32_t i = 0; i < edges.size(); ++i) {
        if (edges[i].to == n && edges[i].source == ORR_SRC_USER)
            items_.push_back({Kind::Edge, edges[i].source, i, 0, edges[i].entry->hash});
    }
    if (!graph_.sentence.empty()) {
        for (const WordEdge& w : graph_.sentence) sentenceText_ += w.entry->text;
        items_.push_back({Kind::Sentence, ORR_SRC_SENTENCE, 0, 0, textHash(sentenceText_)});
    }
    for (uint32_t i = 0; i < edges.size(); ++i) {
        if (edges[i].to == n && edges[i].source != ORR_SRC_USER)
            items_.push_back({Kind::Edge, edges[i].source, i, 0, edges[i].entry->hash});
    }
    for (const std::u16string& s : res.symbolsFor(letters_)) addText(s, ORR_SRC_SYMBOL);
    if (res.english()) {
        if (const std::string* word = res.english()->find(letters_)) addText(utf8ToUtf16(*word), ORR_SRC_RAW);
    }
    for (uint32_t i = 0; i < edges.size(); ++i) {
        if (edges[i].to < n) items_.push_back({Kind::Edge, edges[i].source, i, 0, edges[i].entry->hash});
    }
    if (options.expandUncommon) {
        uncommonSources(res, sources_);
        rare_.build(lattice_, sources_, res.referenceWeight(), false);
        sortEdges(rare_.fromStart);
        for (uint32_t i = 0; i < rare_.fromStart.size(); ++i)
            items_.push_back(
                {Kind::RareEdge, rare_.fromStart[i].source, i, 0, rare_.fromStart[i].entry->hash});
    }
    insertCustomPhrases(res);
    // The raw input is offered when nothing else was found, so only finish's filtering can leave
    // the list empty.
    if (items_.empty()) addText(utf8ToUtf16(input), ORR_SRC_RAW);
    finish(res, options);
}

void PinyinCandidates::insertCustomPhrases(const ResourceSet& res) {
    if (!res.custom().loaded) return;
    const auto phrases = res.custom().data.find(letters_);
    // Later phrases first, so that equal positions keep the file's order.
    for (auto it = phrases.rbegin(); it != phrases.rend(); ++it) {
        // Positions count from 1 and one past the end appends. Example: two phrases at position 2
        // are inserted in reverse, each at index 1, so the file's first ends first.
        const size_t at = std::min(items_.size(), static_cast<size_t>(it->position - 1));
        addText(it->text, ORR_SRC_CUSTOM);
        const Item item = items_.back();
        items_.pop_back();
        // addText appends; the item is moved to its place while its text stays at the end of
        // texts_.
        items_.insert(items_.begin() + static_cast<long>(at), item);
    }
}

// A text is offered once, with the widest cover: the list is ordered so that
// the whole-input forms come first, and the same word again over a shorter
// prefix (an incomplete last syllable) would only confuse the choice.
void PinyinCandidates::finish(const ResourceSet& res, const PinyinListOptions& opt) {
    // Open addressing with a power-of-two table at least twice the item count, so probing always
    // meets an empty slot; 20 items give 64 slots.
    size_t slots = 16;
    while (slots < items_.size() * 2) slots *= 2;
    seen_.assign(slots, 0);
    const size_t mask = slots - 1;
    for (const Item& item : items_) {
        const std::u16string_view text = textOf(item);
        if (res.blacklisted(text)) continue;
        if (opt.singleCharOnly && text.size() != 1) continue;
        size_t slot = item.hash & mask;
        bool dup = false;
        while (seen_[slot] != 0) {
            if (static_cast<uint32_t>(seen_[slot] >> 32) == item.hash &&
                textOf(order_[(seen_[slot] & 0xFFFFFFFFu) - 1]) == text) {
                dup = true;
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (dup) continue;
        order_.push_back(item);
        // A slot holds the hash above bit 32 and the 1-based position in order_ below it, so zero
        // means empty.
        seen_[slot] = (static_cast<uint64_t>(item.hash) << 32) | order_.size();
        if (order_.size() >= kMaxCandidates) break;
    }
}

const PinyinCandidates::Item& PinyinCandidates::itemAt(size_t index) const {
    if (index < order_.size()) return order_[index];
    walkTo(index);
    return walked_[index - order_.size()];
}

// Words ending at `end` are final: each text's first place among the settled
// words moves to them (they come before every settled word in the list).
void PinyinCandidates::settleGroup(int end) {
    const std::vector<WordEdge>& group = graph_.group(end);
    firstOf_[end].assign(group.size(), 0);
    // The table is grown before it would pass half full, to at least four times the live texts;
    // settledSpare_ keeps the old array for reuse.
    if ((settledTexts_ + group.size()) * 2 > settled_.size()) {
        size_t slots = 64;
        while (slots < (settledTexts_ + group.size()) * 4) slots *= 2;
        settledSpare_.swap(settled_);
        settled_.assign(slots, Settled{0, kNoRef});
        for (const Settled& e : settledSpare_) {
            if (e.ref == kNoRef) continue;
            size_t slot = e.hash & (slots - 1);
            while (settled_[slot].ref != kNoRef) slot = (slot + 1) & (slots - 1);
            settled_[slot] = e;
        }
    }
    const size_t mask = settled_.size() - 1;
    for (uint32_t i = 0; i < group.size(); ++i) {
        const LexEntry& entry = *group[i].entry;
        const uint32_t ref = static_cast<uint32_t>(end) << 20 | i;
        size_t slot = entry.hash & mask;
        bool found = false;
        while (settled_[slot].ref != kNoRef) {
            const Settled& e = settled_[slot];
            if (e.hash == entry.hash &&
                graph_.group(static_cast<int>(e.ref >> 20))[e.ref & 0xFFFFF].entry->text == entry.text) {
                found = true;
                break;
            }
            slot = (slot + 1) & mask;
        }
        // A new text is first here. A text first in an earlier group moves here, since later ends
        // are listed first, and its old flag is cleared. A repeat within this group keeps its
        // first entry.
        if (!found) {
            settled_[slot] = Settled{entry.hash, ref};
            firstOf_[end][i] = 1;
            ++settledTexts_;
        } else if (static_cast<int>(settled_[slot].ref >> 20) != end) {
            firstOf_[settled_[slot].ref >> 20][settled_[slot].ref & 0xFFFFF] = 0;
            settled_[slot].ref = ref;
            firstOf_[end][i] = 1;
        }
    }
    settledWords_ += group.size();
}

bool PinyinCandidates::seenAtTheEnd(const Item& item) const {
    if (seen_.empty()) return false;
    const std::u16string_view text = textOf(item);
    const size_t mask = seen_.size() - 1;
    // Probes the set finish built, so it reports whether the text is already among the
    // end-of-input candidates in order_.
    for (size_t slot = item.hash & mask; seen_[slot] != 0; slot = (slot + 1) & mask) {
        if (static_cast<uint32_t>(seen_[slot] >> 32) == item.hash &&
            textOf(order_[(seen_[slot] & 0xFFFFFFFFu) - 1]) == text)
            return true;
    }
    return false;
}

void PinyinCandidates::walkTo(size_t index) const {
    // Walks ends from n - 1 down to 1, each group in its sorted order, keeping only first places
    // not already shown; walkEnd_ and walkIndex_ persist, so later calls resume where this one
    // stopped.
    while (order_.size() + walked_.size() <= index && walkEnd_ >= 1) {
        const std::vector<WordEdge>& group = graph_.group(walkEnd_);
        if (walkIndex_ >= group.size()) {
            --walkEnd_;
            walkIndex_ = 0;
            continue;
        }
        const uint32_t i = static_cast<uint32_t>(walkIndex_++);
        if (!firstOf_[walkEnd_][i]) continue;
        const Item item{Kind::GroupEdge, group[i].source, static_cast<uint32_t>(walkEnd_) << 20 | i, 0,
                        group[i].entry->hash};
        if (!seenAtTheEnd(item)) walked_.push_back(item);
    }
}

bool PinyinCandidates::assembleGrown(const ResourceSet& res, const PinyinListOptions& options) {
    const int n = lattice_.size();
    lettersOnly(lattice_.input(), letters_);
    // These cases need the whole list at once, for filtering or insertion positions, so it returns
    // false and the caller assembles everything.
    if (options.expandUncommon || options.singleCharOnly || res.hasBlacklist() ||
        (res.custom().loaded && !res.custom().data.find(letters_).empty()))
        return false;
    clear();
    texts_.clear();
    sentenceText_.clear();
    rare_.fromStart.clear();
    while (settledUpTo_ < n - 1) settleGroup(++settledUpTo_);
    const std::vector<WordEdge>& last = graph_.group(n);
    const uint32_t lastRef = static_cast<uint32_t>(n) << 20;
    for (uint32_t i = 0; i < last.size(); ++i) {
        if (last[i].source == ORR_SRC_USER)
            items_.push_back({Kind::GroupEdge, last[i].source, lastRef | i, 0, last[i].entry->hash});
    }
    if (!graph_.sentence.empty()) {
        for (const WordEdge& w : graph_.sentence) sentenceText_ += w.entry->text;
        items_.push_back({Kind::Sentence, ORR_SRC_SENTENCE, 0, 0, textHash(sentenceText_)});
    }
    for (uint32_t i = 0; i < last.size(); ++i) {
        if (last[i].source != ORR_SRC_USER)
            items_.push_back({Kind::GroupEdge, last[i].source, lastRef | i, 0, last[i].entry->hash});
    }
    for (const std::u16string& s : res.symbolsFor(letters_)) addText(s, ORR_SRC_SYMBOL);
    if (res.english()) {
        if (const std::string* word = res.english()->find(letters_)) addText(utf8ToUtf16(*word), ORR_SRC_RAW);
    }
    // The raw input is offered only when neither end words nor settled words exist.
    if (items_.empty() && settledWords_ == 0) addText(utf8ToUtf16(lattice_.input()), ORR_SRC_RAW);
    finish(res, options);
    // Every text of the end that is also settled hides its settled place.
    size_t hidden = 0;
    if (settledTexts_ > 0) {
        const size_t mask = settled_.size() - 1;
        for (const Item& item : order_) {
            const std::u16string_view text = textOf(item);
            for (size_t slot = item.hash & mask; settled_[slot].ref != kNoRef; slot = (slot + 1) & mask) {
                const Settled& e = settled_[slot];
                if (e.hash == item.hash &&
                    graph_.group(static_cast<int>(e.ref >> 20))[e.ref & 0xFFFFF].entry->text == text) {
                    ++hidden;
                    break;
                }
            }
        }
    }
    // Example: 5 end candidates, 12 settled texts and 2 shared give 15 entries.
    count_ = std::min(kMaxCandidates, order_.size() + settledTexts_ - hidden);
    walking_ = true;
    walkEnd_ = n - 1;
    walkIndex_ = 0;
    return true;
}

Candidate PinyinCandidates::fromEdge(const WordGraph& graph, const WordEdge& e) const {
    Candidate c;
    c.text = e.entry->text;
    // Keys come from the lattice arcs along the edge's path.
    c.keys = lattice_.keySpace(graph.pathOf(e), e.pathSize);
    c.intercode = encodeIntercode(e.entry->text, e.entry->syllables);
    c.span = e.to;
    c.source = e.source;
    c.cost = e.cost;
    return c;
}

Candidate PinyinCandidates::wholeInput(const Item& item) const {
    Candidate c;
    c.text = std::u16string(textOf(item));
    // Text items carry their text as the internal code and the whole input as keys.
    c.intercode = c.text;
    c.keys = wholeInputKeys(lattice_.input());
    c.span = lattice_.size();
    c.source = item.source;
    return c;
}

Candidate PinyinCandidates::at(size_t index) const {
    const Item& item = itemAt(index);
    switch (item.kind) {
        case Kind::Edge:
        case Kind::GroupEdge:
            return fromEdge(graph_, edgeOf(item));
        case Kind::RareEdge:
            return fromEdge(rare_, edgeOf(item));
        case Kind::Sentence: {
            const auto& words = graph_.sentence;
            // A one-word sentence is the same candidate as that word's edge, including its span
            // and source.
            if (words.size() == 1) return fromEdge(graph_, words.front());
            Candidate c;
            arcs_.clear();
            for (const WordEdge& w : words) {
                c.text += w.entry->text;
                c.intercode += encodeIntercode(w.entry->text, w.entry->syllables);
                // The paths are joined so the sentence's keys are built in one call.
                arcs_.insert(arcs_.end(), graph_.pathOf(w), graph_.pathOf(w) + w.pathSize);
                c.cost += w.cost;
            }
            c.keys = lattice_.keySpace(arcs_.data(), arcs_.size());
            c.span = lattice_.size();
            c.source = ORR_SRC_SENTENCE;
            return c;
        }
        case Kind::Text:
            break;
    }
    return wholeInput(item);
}

namespace {

// Leaves one unit of each field for the terminating zero.
constexpr size_t kUnitLimit = ORR_WORD_UNITS - 1;

// Appends units to a zero-terminated record field, stopping at its limit.
struct UnitWriter {
    pyUInt16* dst;
    size_t n = 0;
    void put(char16_t u) {
        // Units past the limit are dropped, truncating the field.
        if (n < kUnitLimit) dst[n++] = u;
    }
    void put(std::u16string_view text) {
        for (char16_t u : text) put(u);
    }
    void end() { dst[n] = 0; }
};

void putKeys(UnitWriter& w, const SyllableLattice& lat, const int* arcs, size_t count) {
    const std::string& input = lat.input();
    for (size_t k = 0; k < count; ++k) {
        const SyllableArc& a = lat.arc(arcs[k]);
        for (int i = a.from; i < a.to; ++i) {
            const char c = input[i];
            // The key-start letter of each arc is uppercased, so arcs "ni" and "hao" give "NiHao".
            w.put(static_cast<char16_t>(i == a.keyStart ? std::toupper(static_cast<unsigned char>(c)) : c));
        }
    }
}

void putCode(UnitWriter& w, const LexEntry& e) {
    w.put(e.text);
    // Each syllable id is written after the text as kSyllableMark plus the id.
    for (uint16_t id : e.syllables) w.put(static_cast<char16_t>(kSyllableMark + id));
}

}  // namespace

void PinyinCandidates::fill(size_t index, ResultWord& out) const {
    const Item& item = itemAt(index);
    UnitWriter text{out.unicode}, keys{out.pinyin}, code{out.intercode};
    // Defaults for Text items: the whole input as span and a cost of zero.
    int span = lattice_.size();
    float cost = 0;
    uint16_t source = item.source;
    auto putEdge = [&](const WordGraph& graph, const WordEdge& e) {
        text.put(e.entry->text);
        putKeys(keys, lattice_, graph.pathOf(e), e.pathSize);
        putCode(code, *e.entry);
    };
    switch (item.kind) {
        case Kind::Edge:
        case Kind::RareEdge:
        case Kind::GroupEdge: {
            const WordGraph& graph = item.kind == Kind::RareEdge ? rare_ : graph_;
            const WordEdge& e = edgeOf(item);
            putEdge(graph, e);
            span = e.to;
            cost = e.cost;
            source = e.source;
            break;
        }
        case Kind::Sentence: {
            const auto& words = graph_.sentence;
            for (const WordEdge& w : words) {
                putEdge(graph_, w);
                cost += w.cost;
            }
            // A multi-word sentence keeps the whole-input span and the sentence source.
            if (words.size() == 1) {
                span = words.front().to;
                source = words.front().source;
            }
            break;
        }
        case Kind::Text: {
            const std::u16string_view t = textOf(item);
            text.put(t);
            code.put(t);
            bool first = true;
            // The same keys wholeInputKeys builds: the whole input with its first letter
            // uppercased.
            for (char c : lattice_.input()) {
                if (first && c != '\'') {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    first = false;
                }
                keys.put(static_cast<char16_t>(c));
            }
            break;
        }
    }
    text.end();
    keys.end();
    code.end();
    out.word_node.flaginfo = static_cast<uint32_t>(span);
    out.word_node.context = source;
    // The cost is scaled by 100 and capped at 65535; 1.25 becomes 125.
    out.word_node.uvalue = static_cast<pyUInt16>(std::min(cost * 100.0f, 65535.0f));
}

std::vector<Candidate> buildPinyinCandidates(const SyllableLattice& lattice, const ResourceSet& res,
                                             const PinyinListOptions& options) {
    PinyinCandidates list;
    list.build(lattice, res, options);
    std::vector<Candidate> out;
    // Converts every entry, so for grown lists this also drives the lazy walk to the end.
    for (size_t i = 0; i < list.size(); ++i) out.push_back(list.at(i));
    return out;
}

}  // namespace orrery
