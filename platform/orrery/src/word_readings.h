// Readings of written words: the syllables of a word (for learning a word
// given as text, and for word-to-pinyin), and the words that tend to follow
// a word (association).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "candidate.h"

namespace orrery {

class ResourceSet;

// The syllables of `text`: the dictionary's reading of the whole word, else
// each character's most common reading. False when a character has none.
bool readingOf(const ResourceSet& res, const std::u16string& text, std::vector<uint16_t>& syllables);

// "ni hao": syllables separated by spaces; characters without a reading are
// copied unchanged.
std::u16string pinyinText(const ResourceSet& res, const std::u16string& text);
// "NiHao": each syllable capitalised, nothing between them.
std::u16string pinyinNotation(const ResourceSet& res, const std::u16string& text);

// Continuations of `word`: the rest of each dictionary word that starts with
// it, most frequent first.
std::vector<Candidate> associateWords(const ResourceSet& res, const std::u16string& word);

}  // namespace orrery
