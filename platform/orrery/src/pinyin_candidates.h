// The candidate list of a pinyin input: learned words for the whole input,
// the best sentence, other whole-input words, symbols, words covering a
// prefix of the input (longest first), then, on request, uncommon words; the
// user's custom phrases go to the places they name.
//
// The list is built as references (dictionary entries, arc paths, text runs):
// the order and the count come first, a candidate's texts only when asked for.
// Its buffers are reused from one key to the next.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "candidate.h"
#include "full_pinyin_splitter.h"
#include "orrery/orr_sdk.h"
#include "syllable_lattice.h"
#include "word_graph.h"

namespace orrery {

class ResourceSet;

struct PinyinListOptions {
    bool expandUncommon = false;
    bool singleCharOnly = false;
};

class PinyinCandidates {
public:
    void build(SyllableLattice lattice, const ResourceSet& res, const PinyinListOptions& options);
    // Full pinyin: when the input only gained a letter since the last call,
    // the lattice and the words grow by that key instead of starting over.
    void buildFullPinyin(const std::string& input, const SplitOptions& split, const ResourceSet& res,
                         const PinyinListOptions& options);
    void clear();
    size_t size() const { return walking_ ? count_ : order_.size(); }
    Candidate at(size_t index) const;
    // What at() gives, written straight into a result record (location aside).
    void fill(size_t index, ResultWord& out) const;

private:
    enum class Kind : uint8_t { Edge, RareEdge, GroupEdge, Sentence, Text };
    struct Item {
        Kind kind = Kind::Text;
        uint16_t source = 0;
        uint32_t index = 0;  // edge index (GroupEdge: end << 20 | index), or the text's start in texts_
        uint32_t textSize = 0;
        uint32_t hash = 0;  // of the text
    };

    std::u16string_view textOf(const Item& item) const;
    const WordEdge& edgeOf(const Item& item) const;
    // Grown lists: the words from the first node that no longer change
    // (every end but the input's) are checked for repeats once, when their
    // end becomes final; a key then costs only the words at the new end, and
    // the list past them is walked as far as it is read.
    bool assembleGrown(const ResourceSet& res, const PinyinListOptions& options);
    void settleGroup(int end);
    bool seenAtTheEnd(const Item& item) const;
    void walkTo(size_t index) const;
    const Item& itemAt(size_t index) const;
    void assemble(const ResourceSet& res, const PinyinListOptions& options);
    void addText(std::u16string_view text, uint16_t source);
    void insertCustomPhrases(const ResourceSet& res);
    void finish(const ResourceSet& res, const PinyinListOptions& options);
    Candidate fromEdge(const WordGraph& graph, const WordEdge& e) const;
    Candidate wholeInput(const Item& item) const;
    void sortEdges(std::vector<WordEdge>& edges);

    std::vector<uint64_t> sortKeys_;
    std::vector<WordEdge> sortedEdges_;

    SyllableLattice lattice_;
    // What the grown lattice and graph were built with.
    bool grown_ = false;
    uint64_t grownGeneration_ = 0;
    SplitOptions grownSplit_;
    ReadingCache readings_;
    WordGraph graph_;
    WordGraph rare_;
    std::u16string sentenceText_;
    std::u16string texts_;
    std::vector<Item> items_;
    std::vector<Item> order_;
    std::vector<uint64_t> seen_;  // text hash and place in order_ + 1, by hash
    std::vector<WordSource> sources_;
    std::string letters_;
    mutable std::vector<int> arcs_;

    struct Settled {
        uint32_t hash;
        uint32_t ref;  // end << 20 | index; kNoRef when free
    };
    std::vector<Settled> settled_;  // the first place of every settled text
    std::vector<Settled> settledSpare_;
    std::vector<std::vector<uint8_t>> firstOf_;  // per end: the word is its text's first place
    size_t settledTexts_ = 0;
    size_t settledWords_ = 0;
    int settledUpTo_ = 0;  // ends 1..settledUpTo_ are settled
    bool walking_ = false;
    size_t count_ = 0;
    size_t ownCount_ = 0;  // of order_: the words at the input's end and the rest before the settled ones
    mutable std::vector<Item> walked_;  // settled words in list order, as far as read
    mutable int walkEnd_ = 0;
    mutable size_t walkIndex_ = 0;
};

std::vector<Candidate> buildPinyinCandidates(const SyllableLattice& lattice, const ResourceSet& res,
                                             const PinyinListOptions& options);

// The input with its first key upper-cased: the key space of a candidate
// that covers the whole input without syllables (symbols, custom phrases).
std::string wholeInputKeys(const std::string& input);

}  // namespace orrery
