#include "pinyin_candidates.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "intercode.h"
#include "orrery/orr_sdk.h"
#include "resource_set.h"
#include "scoring.h"
#include "text_codec.h"
#include "word_graph.h"

namespace orrery {
namespace {

constexpr size_t kMaxCandidates = 1000;

std::vector<WordSource> regularSources(const ResourceSet& res) {
    std::vector<WordSource> out;
    for (const NamedLexicon& l : res.lexicons()) {
        if (l.role == LexiconRole::Main) out.push_back({&l.lexicon, ORR_SRC_MAIN, 0, 1, 0});
        if (l.role == LexiconRole::Cloud)
            out.push_back({&l.lexicon, ORR_SRC_CLOUD, kCloudDefaultWeight, 1, 0});
    }
    if (res.userDict().loaded) {
        out.push_back({&res.userDict().data.lexicon(), ORR_SRC_USER, 0, kUserBaseWeight, kUserWordBoost});
    }
    return out;
}

std::vector<WordSource> uncommonSources(const ResourceSet& res) {
    std::vector<WordSource> out;
    for (const NamedLexicon& l : res.lexicons()) {
        if (l.role == LexiconRole::Uncommon) out.push_back({&l.lexicon, ORR_SRC_UNCOMMON, 0, 1, 0});
    }
    return out;
}

Candidate fromEdge(const SyllableLattice& lat, const WordEdge& e) {
    Candidate c;
    c.text = e.text;
    c.keys = lat.keySpace(e.arcs);
    c.intercode = encodeIntercode(e.text, e.syllables);
    c.span = e.to;
    c.source = e.source;
    c.cost = e.cost;
    return c;
}

Candidate fromSentence(const SyllableLattice& lat, const std::vector<WordEdge>& words) {
    if (words.size() == 1) return fromEdge(lat, words.front());
    Candidate c;
    std::vector<int> arcs;
    for (const WordEdge& w : words) {
        c.text += w.text;
        c.intercode += encodeIntercode(w.text, w.syllables);
        arcs.insert(arcs.end(), w.arcs.begin(), w.arcs.end());
        c.cost += w.cost;
    }
    c.keys = lat.keySpace(arcs);
    c.span = lat.size();
    c.source = ORR_SRC_SENTENCE;
    return c;
}

Candidate wholeInput(const std::string& input, std::u16string text, uint16_t source) {
    Candidate c;
    c.intercode = text;
    c.text = std::move(text);
    c.keys = wholeInputKeys(input);
    c.span = static_cast<int>(input.size());
    c.source = source;
    return c;
}

// Whole-input words first, the rest by covered length (longest first), each group by cost.
void sortEdges(std::vector<WordEdge>& edges) {
    std::stable_sort(edges.begin(), edges.end(), [](const WordEdge& a, const WordEdge& b) {
        if (a.to != b.to) return a.to > b.to;
        return a.cost < b.cost;
    });
}

std::string lettersOnly(const std::string& input) {
    std::string out;
    for (char c : input) {
        if (c != '\'') out += c;
    }
    return out;
}

void insertCustomPhrases(std::vector<Candidate>& list, const std::string& input, const ResourceSet& res) {
    if (!res.custom().loaded) return;
    const auto phrases = res.custom().data.find(lettersOnly(input));
    // Later phrases first, so that equal positions keep the file's order.
    for (auto it = phrases.rbegin(); it != phrases.rend(); ++it) {
        const size_t at = std::min(list.size(), static_cast<size_t>((*it)->position - 1));
        list.insert(list.begin() + static_cast<long>(at), wholeInput(input, (*it)->text, ORR_SRC_CUSTOM));
    }
}

std::vector<Candidate> finish(std::vector<Candidate> list, const ResourceSet& res,
                              const PinyinListOptions& opt) {
    std::vector<Candidate> out;
    // A text is offered once, with the widest cover: the list is ordered so that
    // the whole-input forms come first, and the same word again over a shorter
    // prefix (an incomplete last syllable) would only confuse the choice.
    std::set<std::u16string> seen;
    for (Candidate& c : list) {
        if (res.blacklisted(c.text)) continue;
        if (opt.singleCharOnly && c.text.size() != 1) continue;
        if (!seen.insert(c.text).second) continue;
        out.push_back(std::move(c));
        if (out.size() >= kMaxCandidates) break;
    }
    return out;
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

std::vector<Candidate> buildPinyinCandidates(const SyllableLattice& lattice, const ResourceSet& res,
                                             const PinyinListOptions& options) {
    const std::string& input = lattice.input();
    const int n = lattice.size();
    std::vector<Candidate> list;
    if (n == 0) return list;
    WordGraph graph = buildWordGraph(lattice, regularSources(res), res.referenceWeight(), true);
    sortEdges(graph.fromStart);
    for (const WordEdge& e : graph.fromStart) {
        if (e.to == n && e.source == ORR_SRC_USER) list.push_back(fromEdge(lattice, e));
    }
    if (!graph.sentence.empty()) list.push_back(fromSentence(lattice, graph.sentence));
    for (const WordEdge& e : graph.fromStart) {
        if (e.to == n && e.source != ORR_SRC_USER) list.push_back(fromEdge(lattice, e));
    }
    for (const std::u16string& s : res.symbolsFor(lettersOnly(input)))
        list.push_back(wholeInput(input, s, ORR_SRC_SYMBOL));
    if (res.english()) {
        if (const std::string* word = res.english()->find(lettersOnly(input))) {
            list.push_back(wholeInput(input, utf8ToUtf16(*word), ORR_SRC_RAW));
        }
    }
    for (const WordEdge& e : graph.fromStart) {
        if (e.to < n) list.push_back(fromEdge(lattice, e));
    }
    if (options.expandUncommon) {
        WordGraph rare = buildWordGraph(lattice, uncommonSources(res), res.referenceWeight(), false);
        sortEdges(rare.fromStart);
        for (const WordEdge& e : rare.fromStart) list.push_back(fromEdge(lattice, e));
    }
    insertCustomPhrases(list, input, res);
    if (list.empty()) list.push_back(wholeInput(input, utf8ToUtf16(input), ORR_SRC_RAW));
    return finish(std::move(list), res, options);
}

}  // namespace orrery
