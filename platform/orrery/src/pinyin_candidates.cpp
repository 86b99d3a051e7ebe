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

constexpr size_t kMaxCandidates = 1000;

void regularSources(const ResourceSet& res, std::vector<WordSource>& out) {
    out.clear();
    for (const NamedLexicon& l : res.lexicons()) {
        if (l.role == LexiconRole::Main) out.push_back({&l.lexicon, ORR_SRC_MAIN, 0, 1, 0});
        if (l.role == LexiconRole::Cloud)
            out.push_back({&l.lexicon, ORR_SRC_CLOUD, kCloudDefaultWeight, 1, 0});
    }
    if (res.userDict().loaded) {
        out.push_back({&res.userDict().data.lexicon(), ORR_SRC_USER, 0, kUserBaseWeight, kUserWordBoost});
    }
}

void uncommonSources(const ResourceSet& res, std::vector<WordSource>& out) {
    out.clear();
    for (const NamedLexicon& l : res.lexicons()) {
        if (l.role == LexiconRole::Uncommon) out.push_back({&l.lexicon, ORR_SRC_UNCOMMON, 0, 1, 0});
    }
}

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
    if (edges.size() <= 0xFFFF) {
        for (uint32_t i = 0; i < edges.size(); ++i) {
            const uint64_t to = static_cast<uint64_t>(63 - std::min(edges[i].to, 63));
            sortKeys_.push_back((to << 48) | (static_cast<uint64_t>(costBits(edges[i].cost)) << 16) | i);
        }
        std::sort(sortKeys_.begin(), sortKeys_.end());
        sortedEdges_.clear();
        for (uint64_t k : sortKeys_) sortedEdges_.push_back(edges[k & 0xFFFF]);
        edges.swap(sortedEdges_);
        return;
    }
    std::stable_sort(edges.begin(), edges.end(), [](const WordEdge& a, const WordEdge& b) {
        if (a.to != b.to) return a.to > b.to;
        return a.cost < b.cost;
    });
}

namespace {

void lettersOnly(const std::string& input, std::string& out) {
    out.clear();
    for (char c : input) {
        if (c != '\'') out += c;
    }
}

}  // namespace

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
    items_.clear();
    order_.clear();
}

std::u16string_view PinyinCandidates::textOf(const Item& item) const {
    switch (item.kind) {
        case Kind::Edge:
            return graph_.fromStart[item.index].entry->text;
        case Kind::RareEdge:
            return rare_.fromStart[item.index].entry->text;
        case Kind::Sentence:
            return sentenceText_;
        case Kind::Text:
            break;
    }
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
    if (!letters || input.size() >= 64) {
        build(splitFullPinyin(input, split), res, options);
        return;
    }
    const size_t had = static_cast<size_t>(lattice_.size());
    const bool grows = grown_ && grownGeneration_ == res.generation() &&
                       grownSplit_.fuzzyMask == split.fuzzyMask && grownSplit_.aliases == split.aliases &&
                       grownSplit_.corrections == split.corrections && input.size() == had + 1 &&
                       input.compare(0, had, lattice_.input()) == 0;
    if (grows) {
        extendFullPinyin(lattice_, input.back(), split);
        graph_.advance(lattice_);
    } else {
        lattice_ = SyllableLattice(std::string());
        regularSources(res, sources_);
        graph_.restart(sources_, res.referenceWeight());
        for (char c : input) {
            extendFullPinyin(lattice_, c, split);
            graph_.advance(lattice_);
        }
        grown_ = true;
        grownGeneration_ = res.generation();
        grownSplit_ = split;
    }
    graph_.complete(lattice_);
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
    if (items_.empty()) addText(utf8ToUtf16(input), ORR_SRC_RAW);
    finish(res, options);
}

void PinyinCandidates::insertCustomPhrases(const ResourceSet& res) {
    if (!res.custom().loaded) return;
    const auto phrases = res.custom().data.find(letters_);
    // Later phrases first, so that equal positions keep the file's order.
    for (auto it = phrases.rbegin(); it != phrases.rend(); ++it) {
        const size_t at = std::min(items_.size(), static_cast<size_t>((*it)->position - 1));
        addText((*it)->text, ORR_SRC_CUSTOM);
        const Item item = items_.back();
        items_.pop_back();
        items_.insert(items_.begin() + static_cast<long>(at), item);
    }
}

// A text is offered once, with the widest cover: the list is ordered so that
// the whole-input forms come first, and the same word again over a shorter
// prefix (an incomplete last syllable) would only confuse the choice.
void PinyinCandidates::finish(const ResourceSet& res, const PinyinListOptions& opt) {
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
        seen_[slot] = (static_cast<uint64_t>(item.hash) << 32) | order_.size();
        if (order_.size() >= kMaxCandidates) break;
    }
}

Candidate PinyinCandidates::fromEdge(const WordGraph& graph, const WordEdge& e) const {
    Candidate c;
    c.text = e.entry->text;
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
    c.intercode = c.text;
    c.keys = wholeInputKeys(lattice_.input());
    c.span = lattice_.size();
    c.source = item.source;
    return c;
}

Candidate PinyinCandidates::at(size_t index) const {
    const Item& item = order_[index];
    switch (item.kind) {
        case Kind::Edge:
            return fromEdge(graph_, graph_.fromStart[item.index]);
        case Kind::RareEdge:
            return fromEdge(rare_, rare_.fromStart[item.index]);
        case Kind::Sentence: {
            const auto& words = graph_.sentence;
            if (words.size() == 1) return fromEdge(graph_, words.front());
            Candidate c;
            arcs_.clear();
            for (const WordEdge& w : words) {
                c.text += w.entry->text;
                c.intercode += encodeIntercode(w.entry->text, w.entry->syllables);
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

constexpr size_t kUnitLimit = ORR_WORD_UNITS - 1;

// Appends units to a zero-terminated record field, stopping at its limit.
struct UnitWriter {
    pyUInt16* dst;
    size_t n = 0;
    void put(char16_t u) {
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
            w.put(static_cast<char16_t>(i == a.keyStart ? std::toupper(static_cast<unsigned char>(c)) : c));
        }
    }
}

void putCode(UnitWriter& w, const LexEntry& e) {
    w.put(e.text);
    for (uint16_t id : e.syllables) w.put(static_cast<char16_t>(kSyllableMark + id));
}

}  // namespace

void PinyinCandidates::fill(size_t index, ResultWord& out) const {
    const Item& item = order_[index];
    UnitWriter text{out.unicode}, keys{out.pinyin}, code{out.intercode};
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
        case Kind::RareEdge: {
            const WordGraph& graph = item.kind == Kind::Edge ? graph_ : rare_;
            const WordEdge& e = graph.fromStart[item.index];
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
    out.word_node.uvalue = static_cast<pyUInt16>(std::min(cost * 100.0f, 65535.0f));
}

std::vector<Candidate> buildPinyinCandidates(const SyllableLattice& lattice, const ResourceSet& res,
                                             const PinyinListOptions& options) {
    PinyinCandidates list;
    list.build(lattice, res, options);
    std::vector<Candidate> out;
    for (size_t i = 0; i < list.size(); ++i) out.push_back(list.at(i));
    return out;
}

}  // namespace orrery
