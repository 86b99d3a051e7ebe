/*
 * Derives pinyin readings for Chinese text and builds association candidates, words that continue
 * a given text. A whole-word entry whose syllables match the text one per character is preferred;
 * otherwise each character is read alone, from the readings table or from a one-character
 * dictionary word. Both routes give one value per character, -1 where none is found. readingOf,
 * pinyinText and pinyinNotation format that per-character list. associateWords gathers prefix
 * matches from the user and common dictionaries, orders them by cost, then drops blacklisted and
 * repeated continuations.
 */
#include "word_readings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "intercode.h"
#include "orrery/orr_sdk.h"
#include "resource_set.h"
#include "scoring.h"
#include "syllable_inventory.h"

namespace orrery {
namespace {

// Caps both each lexicon's prefix query and the returned candidate list.
constexpr size_t kAssociationLimit = 60;

// The heaviest entry with exactly this text, in the given lexicon.
const LexEntry* heaviest(const Lexicon& lex, const std::u16string& text) {
    const auto found = lex.findText(text);
    return found.empty() ? nullptr : &lex.entry(found.front());
}

const LexEntry* wholeWord(const ResourceSet& res, const std::u16string& text) {
    const LexEntry* best = nullptr;
    double bestWeight = -1;
    auto consider = [&](const Lexicon& lex, double scale) {
        const LexEntry* e = heaviest(lex, text);
        // Only entries with exactly one syllable per character count. User weights are scaled by
        // kUserBaseWeight, and the strict > keeps the earlier lexicon on equal weight.
        if (e && e->syllables.size() == text.size() && e->weight * scale > bestWeight) {
            best = e;
            bestWeight = e->weight * scale;
        }
    };
    if (res.userDict().loaded) {
        consider(res.userDict().data.settledLexicon(), kUserBaseWeight);
        consider(res.userDict().data.recentLexicon(), kUserBaseWeight);
    }
    for (const NamedLexicon& l : res.lexicons()) consider(l.lexicon, 1);
    return best;
}

int charReading(const ResourceSet& res, char16_t c) {
    const std::u16string one(1, c);
    // The readings table is tried first; a one-character dictionary word is the fallback.
    if (res.readings()) {
        const int syllable = res.readings()->syllableOf(c);
        if (syllable >= 0) return syllable;
    }
    if (const LexEntry* e = wholeWord(res, one)) return e->syllables.front();
    return -1;
}

// Per character: a syllable id, or -1 where there is none.
std::vector<int> readingsPerChar(const ResourceSet& res, const std::u16string& text) {
    std::vector<int> out;
    // wholeWord only returns entries whose syllables match the text's length, so both branches
    // yield one value per character.
    if (const LexEntry* e = wholeWord(res, text)) {
        out.assign(e->syllables.begin(), e->syllables.end());
        return out;
    }
    for (char16_t c : text) out.push_back(charReading(res, c));
    return out;
}

}  // namespace

bool readingOf(const ResourceSet& res, const std::u16string& text, std::vector<uint16_t>& syllables) {
    syllables.clear();
    if (text.empty()) return false;
    for (int id : readingsPerChar(res, text)) {
        // One unreadable character fails the whole text; syllables may then hold those read before
        // it.
        if (id < 0) return false;
        syllables.push_back(static_cast<uint16_t>(id));
    }
    return true;
}

std::u16string pinyinText(const ResourceSet& res, const std::u16string& text) {
    const std::vector<int> ids = readingsPerChar(res, text);
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Readings are separated by spaces, and unreadable characters are copied through, so two
        // readable characters give "ni hao".
        if (!out.empty()) out += u' ';
        if (ids[i] < 0) {
            out += text[i];
            continue;
        }
        for (char c : SyllableInventory::spelling(ids[i])) out += static_cast<char16_t>(c);
    }
    return out;
}

std::u16string pinyinNotation(const ResourceSet& res, const std::u16string& text) {
    const std::vector<int> ids = readingsPerChar(res, text);
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (ids[i] < 0) {
            out += text[i];
            continue;
        }
        const std::string& s = SyllableInventory::spelling(ids[i]);
        for (size_t k = 0; k < s.size(); ++k) {
            // No separator: each syllable is capitalised instead, giving "NiHao".
            out += static_cast<char16_t>(k == 0 ? std::toupper(static_cast<unsigned char>(s[k])) : s[k]);
        }
    }
    return out;
}

std::vector<Candidate> associateWords(const ResourceSet& res, const std::u16string& word) {
    std::vector<Candidate> found;
    const double logRef = std::log(res.referenceWeight());
    auto collect = [&](const Lexicon& lex, double scale) {
        for (uint32_t index : lex.withTextPrefix(word, kAssociationLimit)) {
            const LexEntry& e = lex.entry(index);
            Candidate c;
            c.text = e.text.substr(word.size());
            // The remaining syllables can be cut at word.size() only when there is one syllable
            // per character; otherwise the intercode is the plain text.
            const bool aligned = e.syllables.size() == e.text.size();
            c.intercode =
                aligned ? encodeIntercode(c.text, std::vector<uint16_t>(e.syllables.begin() + word.size(),
                                                                        e.syllables.end()))
                        : c.text;
            c.source = ORR_SRC_ASSOCIATION;
            // Same scale as the word graph's edge costs: a heavier entry gives a lower cost. The
            // +1 keeps a zero weight finite.
            c.cost = static_cast<float>(logRef - std::log(e.weight * scale + 1.0));
            found.push_back(std::move(c));
        }
    };
    // An empty prefix yields no candidates.
    if (word.empty()) return found;
    if (res.userDict().loaded) {
        collect(res.userDict().data.settledLexicon(), kUserBaseWeight);
        collect(res.userDict().data.recentLexicon(), kUserBaseWeight);
    }
    for (const NamedLexicon& l : res.lexicons()) {
        // Uncommon lexicons give no associations.
        if (l.role != LexiconRole::Uncommon) collect(l.lexicon, 1);
    }
    // stable_sort keeps collection order among equal costs, so user words come before lexicon
    // words that cost the same.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    std::vector<Candidate> out;
    std::set<std::u16string> seen;
    for (Candidate& c : found) {
        // A continuation is dropped if the full word is blacklisted or the same text was already
        // kept; since candidates are sorted, the cheapest copy survives.
        if (res.blacklisted(word + c.text) || !seen.insert(c.text).second) continue;
        out.push_back(std::move(c));
        if (out.size() >= kAssociationLimit) break;
    }
    return out;
}

}  // namespace orrery
