#include "word_graph.h"

#include <cmath>
#include <limits>

#include "lexicon.h"
#include "scoring.h"

namespace orrery {
namespace {

struct Search {
    const SyllableLattice& lattice;
    const WordSource& src;
    double logRef;
    int start;
    bool allWords;  // every word (first node) or the best per end node
    std::vector<WordEdge>& out;
    std::vector<int>& paths;
    std::vector<int>& path;

    float costOf(const LexEntry& e, float penalty) const {
        double lw;
        if (src.weightScale == 1 && static_cast<double>(e.weight) >= src.weightFloor) {
            lw = e.lnWeight1;
        } else {
            double w = static_cast<double>(e.weight) * src.weightScale;
            if (w < src.weightFloor) w = src.weightFloor;
            lw = std::log(w + 1.0);
        }
        float c = static_cast<float>(logRef - lw) + penalty;
        if (e.syllables.size() > 1) c -= src.bonus;
        return c < 0 ? 0 : c;
    }

    WordEdge makeEdge(const LexEntry& e, int end, float cost) {
        WordEdge edge{start,
                      end,
                      cost,
                      src.source,
                      &e,
                      static_cast<uint32_t>(paths.size()),
                      static_cast<uint32_t>(path.size())};
        paths.insert(paths.end(), path.begin(), path.end());
        return edge;
    }

    template <class Best>
    void emit(Best* row, int trieNode, int end, float penalty) {
        const Lexicon& lex = *src.lexicon;
        for (const uint32_t* it = lex.wordsBegin(trieNode); it != lex.wordsEnd(trieNode); ++it) {
            const LexEntry& e = lex.entry(*it);
            const float cost = costOf(e, penalty);
            Best& b = row[end];
            if (allWords) {
                out.push_back(makeEdge(e, end, cost));
                if (!b.set || cost < b.edge.cost) {
                    b.edge = out.back();
                    b.set = true;
                }
            } else {
                if (!b.set || cost < b.edge.cost) {
                    b.edge = makeEdge(e, end, cost);
                    b.set = true;
                }
                return;  // words are heaviest first: the first is the best here
            }
        }
    }

    template <class Best>
    void walk(Best* row, int trieNode, int node, float penalty) {
        for (int arcIndex : lattice.arcsFrom(node)) {
            const SyllableArc& arc = lattice.arc(arcIndex);
            for (const SyllableAlt& alt : arc.alts) {
                const int next = src.lexicon->child(trieNode, alt.id);
                if (next < 0) continue;
                path.push_back(arcIndex);
                emit(row, next, arc.to, penalty + alt.penalty);
                walk(row, next, arc.to, penalty + alt.penalty);
                path.pop_back();
            }
        }
    }
};

}  // namespace

void WordGraph::build(const SyllableLattice& lattice, const std::vector<WordSource>& sources,
                      double referenceWeight, bool wantSentence) {
    fromStart.clear();
    sentence.clear();
    paths.clear();
    const int n = lattice.size();
    const double logRef = std::log(referenceWeight < 1 ? 1 : referenceWeight);
    const size_t width = static_cast<size_t>(n) + 1;
    best_.assign(width * width, Best{});
    for (int node = 0; node < n; ++node) {
        if (node > 0 && !wantSentence) break;
        if (lattice.arcsFrom(node).empty()) continue;
        Best* row = best_.data() + static_cast<size_t>(node) * width;
        for (const WordSource& src : sources) {
            if (!src.lexicon || src.lexicon->root() < 0) continue;
            walkPath_.clear();
            Search s{lattice, src, logRef, node, node == 0, fromStart, paths, walkPath_};
            s.walk(row, src.lexicon->root(), node, 0);
        }
    }
    if (!wantSentence || n == 0) return;
    const float inf = std::numeric_limits<float>::infinity();
    cost_.assign(width, inf);
    back_.assign(width, -1);
    cost_[0] = 0;
    for (int node = 0; node < n; ++node) {
        if (cost_[node] == inf) continue;
        const Best* row = best_.data() + static_cast<size_t>(node) * width;
        for (int end = 0; end <= n; ++end) {
            if (!row[end].set) continue;
            const float c = cost_[node] + row[end].edge.cost + kWordPenalty;
            if (c < cost_[end]) {
                cost_[end] = c;
                back_[end] = node;
            }
        }
    }
    if (cost_[n] == inf) return;
    for (int node = n; node > 0; node = back_[node])
        sentence.insert(sentence.begin(), best_[static_cast<size_t>(back_[node]) * width + node].edge);
}

}  // namespace orrery
