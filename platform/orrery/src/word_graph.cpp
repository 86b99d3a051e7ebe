#include "word_graph.h"

#include <cmath>
#include <limits>
#include <map>

#include "lexicon.h"
#include "scoring.h"

namespace orrery {
namespace {

struct Search {
    const SyllableLattice& lattice;
    const WordSource& src;
    double logRef;
    int start;
    bool allWords;                       // every word (first node) or the best per end node
    std::vector<WordEdge>& out;          // all words
    std::map<int, WordEdge>& bestByEnd;  // best word per end node
    std::vector<int> path;

    float costOf(const LexEntry& e, float penalty) const {
        double w = static_cast<double>(e.weight) * src.weightScale;
        if (w < src.weightFloor) w = src.weightFloor;
        float c = static_cast<float>(logRef - std::log(w + 1.0)) + penalty;
        if (e.syllables.size() > 1) c -= src.bonus;
        return c < 0 ? 0 : c;
    }

    void emit(int trieNode, int end, float penalty) {
        const Lexicon& lex = *src.lexicon;
        for (const uint32_t* it = lex.wordsBegin(trieNode); it != lex.wordsEnd(trieNode); ++it) {
            const LexEntry& e = lex.entry(*it);
            WordEdge edge{start, end, costOf(e, penalty), src.source, e.text, e.syllables, path};
            if (allWords) out.push_back(edge);
            auto found = bestByEnd.find(end);
            if (found == bestByEnd.end() || edge.cost < found->second.cost) bestByEnd[end] = std::move(edge);
            if (!allWords) return;  // words are heaviest first: the first is the best here
        }
    }

    void walk(int trieNode, int node, float penalty) {
        for (int arcIndex : lattice.arcsFrom(node)) {
            const SyllableArc& arc = lattice.arc(arcIndex);
            for (const SyllableAlt& alt : arc.alts) {
                const int next = src.lexicon->child(trieNode, alt.id);
                if (next < 0) continue;
                path.push_back(arcIndex);
                emit(next, arc.to, penalty + alt.penalty);
                walk(next, arc.to, penalty + alt.penalty);
                path.pop_back();
            }
        }
    }
};

}  // namespace

WordGraph buildWordGraph(const SyllableLattice& lattice, const std::vector<WordSource>& sources,
                         double referenceWeight, bool wantSentence) {
    WordGraph graph;
    const int n = lattice.size();
    const double logRef = std::log(referenceWeight < 1 ? 1 : referenceWeight);
    std::vector<std::map<int, WordEdge>> best(n + 1);
    for (int node = 0; node < n; ++node) {
        if (node > 0 && !wantSentence) break;
        if (lattice.arcsFrom(node).empty()) continue;
        for (const WordSource& src : sources) {
            if (!src.lexicon || src.lexicon->root() < 0) continue;
            Search s{lattice, src, logRef, node, node == 0, graph.fromStart, best[node], {}};
            s.walk(src.lexicon->root(), node, 0);
        }
    }
    if (!wantSentence || n == 0) return graph;
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> cost(n + 1, inf);
    std::vector<const WordEdge*> back(n + 1, nullptr);
    cost[0] = 0;
    for (int node = 0; node < n; ++node) {
        if (cost[node] == inf) continue;
        for (const auto& kv : best[node]) {
            const float c = cost[node] + kv.second.cost + kWordPenalty;
            if (c < cost[kv.first]) {
                cost[kv.first] = c;
                back[kv.first] = &kv.second;
            }
        }
    }
    if (cost[n] == inf) return graph;
    for (int node = n; node > 0; node = back[node]->from)
        graph.sentence.insert(graph.sentence.begin(), *back[node]);
    return graph;
}

}  // namespace orrery
