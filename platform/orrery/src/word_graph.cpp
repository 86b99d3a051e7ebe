#include "word_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "lexicon.h"
#include "scoring.h"

namespace orrery {
namespace {

// Nodes of the longest input, the width of the kept table.
constexpr size_t kMaxNodes = 64;

float costOf(const WordSource& src, double logRef, const LexEntry& e, float penalty) {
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

template <class Best>
struct Search {
    const SyllableLattice& lattice;
    const WordSource& src;
    double logRef;
    int start;
    bool allWords;  // every word (first node) or the best per end node
    std::vector<WordEdge>& out;
    std::vector<int>& paths;
    std::vector<int>& path;
    Best* row;  // best word per end node from `start`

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

    void emit(int trieNode, int end, float penalty) {
        const Lexicon& lex = *src.lexicon;
        for (const uint32_t* it = lex.wordsBegin(trieNode); it != lex.wordsEnd(trieNode); ++it) {
            const LexEntry& e = lex.entry(*it);
            const float cost = costOf(src, logRef, e, penalty);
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

// Calls f(alt, child) for every alternative of the arc that the dictionary
// node has a child for, in the alternatives' order. A node with fewer
// children than the arc has alternatives is met child by child.
template <class F>
void forEachMatch(const Lexicon& lex, int trie, const SyllableArc& arc, F f) {
    constexpr uint32_t kFew = 16;
    const uint32_t children = trie == lex.root() ? kFew + 1 : lex.childCount(trie);
    if (children > kFew || children >= arc.alts.size()) {
        for (const SyllableAlt& alt : arc.alts) {
            const int next = lex.child(trie, alt.id);
            if (next >= 0) f(alt, next);
        }
        return;
    }
    std::pair<uint32_t, int> matched[kFew];
    uint32_t count = 0;
    for (uint32_t k = 0; k < children; ++k) {
        const uint16_t id = lex.childSyllable(trie, k);
        if (!arc.has(id)) continue;
        for (uint32_t j = 0; j < arc.alts.size(); ++j) {
            if (arc.alts[j].id != id) continue;
            // Insertion by alternative order.
            uint32_t at = count++;
            while (at > 0 && matched[at - 1].first > j) {
                matched[at] = matched[at - 1];
                --at;
            }
            matched[at] = {j, lex.childNode(trie, k)};
            break;
        }
    }
    for (uint32_t m = 0; m < count; ++m) f(arc.alts[matched[m].first], matched[m].second);
}

}  // namespace

void WordGraph::build(const SyllableLattice& lattice, const std::vector<WordSource>& sources,
                      double referenceWeight, bool wantSentence) {
    fromStart.clear();
    sentence.clear();
    paths.clear();
    sorted = false;
    const int n = lattice.size();
    logRef_ = std::log(referenceWeight < 1 ? 1 : referenceWeight);
    const size_t width = static_cast<size_t>(n) + 1;
    best_.assign(width * width, Best{});
    generalLayout_ = true;  // a grown graph starts its table again
    for (int node = 0; node < n; ++node) {
        if (node > 0 && !wantSentence) break;
        if (lattice.arcsFrom(node).empty()) continue;
        Best* row = best_.data() + static_cast<size_t>(node) * width;
        for (const WordSource& src : sources) {
            if (!src.lexicon || src.lexicon->root() < 0) continue;
            walkPath_.clear();
            Search<Best> s{lattice, src, logRef_, node, node == 0, fromStart, paths, walkPath_, row};
            s.walk(src.lexicon->root(), node, 0);
        }
    }
    if (!wantSentence || n == 0) return;
    bestSentence(n, width);
}

void WordGraph::bestSentence(int n, size_t width) {
    const float inf = std::numeric_limits<float>::infinity();
    cost_.assign(static_cast<size_t>(n) + 1, inf);
    back_.assign(static_cast<size_t>(n) + 1, -1);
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

void WordGraph::restart(const std::vector<WordSource>& sources, double referenceWeight) {
    sources_ = sources;
    logRef_ = std::log(referenceWeight < 1 ? 1 : referenceWeight);
    // Rows are added as the input grows; of those kept, only the corner the
    // last input used needs clearing.
    if (generalLayout_) {
        best_.clear();
        generalLayout_ = false;
    } else {
        const size_t rows = std::min(usedNodes_ + 1, best_.size() / kMaxNodes);
        for (size_t row = 0; row < rows; ++row) {
            for (size_t col = 0; col <= usedNodes_; ++col) best_[row * kMaxNodes + col].set = false;
        }
    }
    usedNodes_ = 0;
    states_.resize(kMaxNodes * sources_.size());
    for (auto& list : states_) list.clear();
    groups_.resize(kMaxNodes);
    for (auto& group : groups_) group.clear();
    pathNodes_.clear();
    fromStart.clear();
    sentence.clear();
    paths.clear();
    // Every search starts at the first node.
    for (size_t k = 0; k < sources_.size(); ++k) {
        const int root = sources_[k].lexicon ? sources_[k].lexicon->root() : -1;
        if (root >= 0) states_[k].push_back(State{root, 0, 0, -1, 0});
    }
}

// Words from the first node are all kept (grouped by end node); from any
// other node only the best per end node. The search reached `s` over the arcs
// of `parent` then `lastArc`.
void WordGraph::offer(int start, const WordSource& src, const State& s, int32_t parent, int lastArc,
                      int end) {
    const Lexicon& lex = *src.lexicon;
    Best& b = best_[static_cast<size_t>(start) * kMaxNodes + end];
    uint32_t pathBegin = 0;
    bool pathStored = false;
    auto storePath = [&]() {
        if (pathStored) return;
        pathBegin = static_cast<uint32_t>(paths.size());
        paths.resize(paths.size() + s.pathSize);
        int* out = paths.data() + pathBegin + s.pathSize;
        *--out = lastArc;
        for (int32_t at = parent; at >= 0; at = pathNodes_[at].parent) *--out = pathNodes_[at].arc;
        pathStored = true;
    };
    for (const uint32_t* it = lex.wordsBegin(s.trie); it != lex.wordsEnd(s.trie); ++it) {
        const LexEntry& e = lex.entry(*it);
        const float cost = costOf(src, logRef_, e, s.penalty);
        if (start == 0) {
            storePath();
            groups_[end].push_back(WordEdge{start, end, cost, src.source, &e, pathBegin, s.pathSize});
            if (!b.set || cost < b.edge.cost) {
                b.edge = groups_[end].back();
                b.set = true;
            }
            continue;
        }
        if (!b.set || cost < b.edge.cost) {
            storePath();
            b.edge = WordEdge{start, end, cost, src.source, &e, pathBegin, s.pathSize};
            b.set = true;
        }
        return;  // words are heaviest first: the first is the best here
    }
}

// The lattice has just grown by one key (from n - 1 to n keys): the words
// that end at n - 1 are now final, the ones ending at n are new. Searches are
// kept in the order a depth-first walk would finish them, so the words of an
// end node come in the same order as in a full search (ties go the same way).
// A search's path is a chain of nodes in pathNodes_, shared with the searches
// it grew from.
void WordGraph::advance(const SyllableLattice& lattice) {
    const int n = lattice.size();
    const int oldEnd = n - 1;
    if (n >= static_cast<int>(kMaxNodes)) return;
    usedNodes_ = std::max(usedNodes_, static_cast<size_t>(n));
    if (best_.size() < (static_cast<size_t>(n) + 1) * kMaxNodes)
        best_.resize((static_cast<size_t>(n) + 1) * kMaxNodes);
    const size_t sourceCount = sources_.size();
    for (int start = 0; start <= oldEnd; ++start) {
        best_[static_cast<size_t>(start) * kMaxNodes + oldEnd].set = false;
        best_[static_cast<size_t>(start) * kMaxNodes + n].set = false;
    }
    groups_[oldEnd].clear();
    groups_[n].clear();
    // Arcs to the old end are final now: extend every search by them.
    for (int start = 0; start < oldEnd; ++start) {
        for (size_t k = 0; k < sourceCount; ++k) {
            const WordSource& src = sources_[k];
            std::vector<State>& list = states_[static_cast<size_t>(start) * sourceCount + k];
            if (list.empty()) continue;
            nextStates_.clear();
            for (const State& x : list) {
                if (const int arcIndex = lattice.arcBetween(x.node, oldEnd); arcIndex >= 0) {
                    const SyllableArc& arc = lattice.arc(arcIndex);
                    forEachMatch(*src.lexicon, x.trie, arc, [&](const SyllableAlt& alt, int next) {
                        const State y{next, oldEnd, x.penalty + alt.penalty,
                                      static_cast<int32_t>(pathNodes_.size()), x.pathSize + 1};
                        offer(start, src, y, x.pathRef, arcIndex, oldEnd);
                        // A trie leaf meets no more syllables: nothing to keep.
                        if (src.lexicon->childCount(next) == 0) return;
                        pathNodes_.push_back(PathNode{x.pathRef, arcIndex});
                        nextStates_.push_back(y);
                    });
                }
                if (x.node + kMaxArcKeys >= n) nextStates_.push_back(x);
            }
            list.swap(nextStates_);
        }
    }
    // The old end becomes a start node once some final arc reaches it.
    if (oldEnd >= 1) {
        const bool reached = lattice.reached(oldEnd);
        for (size_t k = 0; k < sourceCount; ++k) {
            std::vector<State>& list = states_[static_cast<size_t>(oldEnd) * sourceCount + k];
            list.clear();
            const int root = sources_[k].lexicon ? sources_[k].lexicon->root() : -1;
            if (reached && root >= 0) list.push_back(State{root, oldEnd, 0, -1, 0});
        }
    }
    // Words ending at the new end: one arc from a kept search.
    for (int start = 0; start <= oldEnd; ++start) {
        for (size_t k = 0; k < sourceCount; ++k) {
            const WordSource& src = sources_[k];
            for (const State& x : states_[static_cast<size_t>(start) * sourceCount + k]) {
                if (const int arcIndex = lattice.arcBetween(x.node, n); arcIndex >= 0) {
                    const SyllableArc& arc = lattice.arc(arcIndex);
                    forEachMatch(*src.lexicon, x.trie, arc, [&](const SyllableAlt& alt, int next) {
                        const State y{next, n, x.penalty + alt.penalty, -1, x.pathSize + 1};
                        offer(start, src, y, x.pathRef, arcIndex, n);
                    });
                }
            }
        }
    }
    sortGroup(groups_[oldEnd]);
    sortGroup(groups_[n]);
}

// By cost, equal costs in the order found: a stable radix sort on the cost's
// bits (costs are never negative, so the bits order as the values).
void WordGraph::sortGroup(std::vector<WordEdge>& group) {
    const size_t count = group.size();
    if (count < 2) return;
    sortKeys_.resize(count);
    sortIndex_.resize(count);
    sortSpare_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const float cost = group[i].cost;
        uint32_t bits = 0;
        if (cost != 0) std::memcpy(&bits, &cost, sizeof bits);  // -0 sorts as 0
        sortKeys_[i] = bits;
        sortIndex_[i] = static_cast<uint32_t>(i);
    }
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t counts[257] = {};
        for (size_t i = 0; i < count; ++i) ++counts[((sortKeys_[sortIndex_[i]] >> shift) & 0xFF) + 1];
        if (counts[1 + ((sortKeys_[sortIndex_[0]] >> shift) & 0xFF)] == count)
            continue;  // one digit: in order
        for (int d = 0; d < 256; ++d) counts[d + 1] += counts[d];
        for (size_t i = 0; i < count; ++i)
            sortSpare_[counts[(sortKeys_[sortIndex_[i]] >> shift) & 0xFF]++] = sortIndex_[i];
        sortIndex_.swap(sortSpare_);
    }
    sorted_.clear();
    for (uint32_t i : sortIndex_) sorted_.push_back(group[i]);
    group.swap(sorted_);
}

void WordGraph::complete(const SyllableLattice& lattice) {
    const int n = lattice.size();
    fromStart.clear();
    sentence.clear();
    sorted = true;
    if (n == 0 || n >= static_cast<int>(kMaxNodes)) return;
    bestSentence(n, kMaxNodes);
}

void WordGraph::collectFromStart(int n) {
    fromStart.clear();
    // Whole-input words first, then by covered length: each group is sorted.
    for (int end = n; end > 0; --end)
        fromStart.insert(fromStart.end(), groups_[end].begin(), groups_[end].end());
}

}  // namespace orrery
