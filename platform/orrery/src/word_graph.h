// Words over a syllable lattice and the best sentence through them.
//
// Every dictionary word whose syllables match a path of arcs becomes an edge
// between two lattice nodes, costing -ln(weight / reference weight) plus the
// penalties of the syllable readings it used. The best sentence is the
// cheapest chain of edges from the first node to the last (Viterbi over the
// nodes, which are ordered by input position).
//
// Edges point at their dictionary entry and at their arc path in the graph's
// pool: nothing is copied per word, and a graph rebuilt for the next key
// reuses its buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "syllable_lattice.h"

namespace orrery {

class Lexicon;
struct LexEntry;

struct WordSource {
    const Lexicon* lexicon = nullptr;
    uint16_t source = 0;     // OrrWordSource of its words
    double weightFloor = 0;  // weights below this count as this (cloud words without weight)
    double weightScale = 1;  // user words: uses times the base weight
    float bonus = 0;         // subtracted from multi-syllable words' cost
};

struct WordEdge {
    int from = 0;
    int to = 0;
    float cost = 0;
    uint16_t source = 0;
    const LexEntry* entry = nullptr;  // text and syllables
    uint32_t pathBegin = 0;           // arcs, in WordGraph::paths
    uint32_t pathSize = 0;
};

class WordGraph {
public:
    std::vector<WordEdge> fromStart;  // every word starting at the first node
    std::vector<WordEdge> sentence;   // best chain to the last node; empty when none
    std::vector<int> paths;           // the arcs of every edge, one run per edge
    bool sorted = false;              // fromStart already in list order (grown graphs)

    const int* pathOf(const WordEdge& e) const { return paths.data() + e.pathBegin; }

    // Rebuilds the graph for a lattice, keeping its buffers.
    void build(const SyllableLattice& lattice, const std::vector<WordSource>& sources, double referenceWeight,
               bool wantSentence);

    // Letters-only lattices that grow key by key (extendFullPinyin): the best
    // word between two nodes past the first is kept from key to key, with the
    // search states that new arcs may still extend, so a key costs the words
    // it ends and not the whole input again. restart() at the start of an
    // input, advance() after every key, complete() before reading the graph.
    void restart(const std::vector<WordSource>& sources, double referenceWeight);
    void advance(const SyllableLattice& lattice);
    void complete(const SyllableLattice& lattice);
    // Grown graphs: the words from the first node ending at `end`, in list
    // order; fromStart is filled from them only on request.
    const std::vector<WordEdge>& group(int end) const { return groups_[end]; }
    void collectFromStart(int n);

private:
    struct Best {
        WordEdge edge;
        bool set = false;
    };
    // A search in progress: a dictionary trie node reached at a lattice node.
    struct State {
        int32_t trie = 0;
        int32_t node = 0;
        float penalty = 0;
        int32_t pathRef = -1;  // last arc's node in pathNodes_, -1 for none
        uint32_t pathSize = 0;
    };
    struct PathNode {
        int32_t parent;  // -1 for none
        int32_t arc;
    };

    void sortGroup(std::vector<WordEdge>& group);
    void bestSentence(int n, size_t width);
    void offer(int start, const WordSource& src, const State& s, int32_t parent, int lastArc, int end);

    std::vector<Best> best_;  // per (start node, end node)
    std::vector<float> cost_;
    std::vector<int> back_;
    std::vector<int> walkPath_;
    double logRef_ = 0;
    size_t usedNodes_ = 0;        // the largest node a grown graph has reached
    bool generalLayout_ = false;  // best_ laid out by build(), not by rows of kMaxNodes
    std::vector<WordSource> sources_;
    std::vector<std::vector<State>> states_;  // per (start node, source)
    std::vector<State> nextStates_;
    std::vector<PathNode> pathNodes_;            // the searches' paths, as chains
    std::vector<std::vector<WordEdge>> groups_;  // words from the first node, by end node
    std::vector<uint32_t> sortKeys_;
    std::vector<uint32_t> sortIndex_;
    std::vector<uint32_t> sortSpare_;
    std::vector<WordEdge> sorted_;
};

}  // namespace orrery
