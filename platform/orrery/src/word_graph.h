// Words over a syllable lattice and the best sentence through them.
//
// Every dictionary word whose syllables match a path of arcs becomes an edge
// between two lattice nodes, costing -ln(weight / reference weight) plus the
// penalties of the syllable readings it used. The best sentence is the
// cheapest chain of edges from the first node to the last (Viterbi over the
// nodes, which are ordered by input position).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "syllable_lattice.h"

namespace orrery {

class Lexicon;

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
    std::u16string text;
    std::vector<uint16_t> syllables;
    std::vector<int> arcs;
};

struct WordGraph {
    std::vector<WordEdge> fromStart;  // every word starting at the first node
    std::vector<WordEdge> sentence;   // best chain to the last node; empty when none
};

WordGraph buildWordGraph(const SyllableLattice& lattice, const std::vector<WordSource>& sources,
                         double referenceWeight, bool wantSentence);

}  // namespace orrery
