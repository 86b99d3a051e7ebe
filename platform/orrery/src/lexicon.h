// A dictionary of words with their syllables and weights, searchable by
// syllables (a trie over syllable ids) and by text (a sorted text index).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orrery {

// FNV-1a over the units: lists compare texts by this first.
inline uint32_t textHash(std::u16string_view text) {
    uint32_t h = 2166136261u;
    for (char16_t u : text) {
        h ^= u;
        h *= 16777619u;
    }
    return h;
}

// A word's syllable ids, in its lexicon's syllable block.
class SyllableSpan {
public:
    SyllableSpan() = default;
    SyllableSpan(const uint16_t* data, uint32_t size) : data_(data), size_(size) {}
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint16_t* begin() const { return data_; }
    const uint16_t* end() const { return data_ + size_; }
    uint16_t operator[](size_t i) const { return data_[i]; }
    uint16_t front() const { return data_[0]; }
    operator std::vector<uint16_t>() const { return std::vector<uint16_t>(begin(), end()); }

private:
    const uint16_t* data_ = nullptr;
    uint32_t size_ = 0;
};

// 48 bytes: the text and the syllables lie in their lexicon's blocks.
struct LexEntry {
    std::u16string_view text;
    double lnWeight1 = 0;  // ln(weight + 1)
    SyllableSpan syllables;
    uint32_t weight = 0;
    uint32_t hash = 0;  // textHash(text)
};

class Lexicon {
public:
    Lexicon() = default;
    Lexicon(Lexicon&&) = default;
    Lexicon& operator=(Lexicon&&) = default;
    Lexicon(const Lexicon&) = delete;  // entries point into the text and syllable blocks
    Lexicon& operator=(const Lexicon&) = delete;

    // Adds a word; call finish() before searching.
    void add(std::u16string text, std::vector<uint16_t> syllables, uint32_t weight);
    void finish();

    int root() const { return nodes_.empty() ? -1 : 0; }
    int child(int node, uint16_t syllable) const;  // -1 when there is none
    uint32_t childCount(int node) const { return nodes_[node].childEnd - nodes_[node].childBegin; }
    uint16_t childSyllable(int node, uint32_t k) const {
        return edges_[nodes_[node].childBegin + k].syllable;
    }
    int childNode(int node, uint32_t k) const {
        return static_cast<int>(edges_[nodes_[node].childBegin + k].node);
    }
    // Entries ending at a trie node, best weight first.
    const uint32_t* wordsBegin(int node) const;
    const uint32_t* wordsEnd(int node) const;

    const LexEntry& entry(uint32_t index) const { return entries_[index]; }
    size_t size() const { return entries_.size(); }
    double totalWeight() const { return totalWeight_; }

    // Entries whose text equals `text`, heaviest first.
    std::vector<uint32_t> findText(const std::u16string& text) const;
    // Entries whose text starts with `prefix` and is longer, heaviest first, at most `limit`.
    std::vector<uint32_t> withTextPrefix(const std::u16string& prefix, size_t limit) const;

private:
    struct Node {
        uint32_t childBegin = 0, childEnd = 0, wordBegin = 0, wordEnd = 0;
    };
    struct Edge {
        uint16_t syllable;
        uint32_t node;
    };
    uint32_t build(std::vector<uint32_t>& order, size_t begin, size_t end, size_t depth);

    std::vector<LexEntry> entries_;
    std::vector<char16_t> textBlock_;      // every entry's text, in entry order
    std::vector<uint16_t> syllableBlock_;  // every entry's syllables, in entry order
    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    std::vector<uint32_t> words_;
    std::vector<uint32_t> byText_;
    std::vector<int32_t> rootChild_;  // child of the root by syllable id, -1 for none
    double totalWeight_ = 0;
};

}  // namespace orrery
