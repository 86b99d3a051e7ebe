// The candidate list of a pinyin input: learned words for the whole input,
// the best sentence, other whole-input words, symbols, words covering a
// prefix of the input (longest first), then, on request, uncommon words; the
// user's custom phrases go to the places they name.
#pragma once

#include <vector>

#include "candidate.h"
#include "syllable_lattice.h"

namespace orrery {

class ResourceSet;

struct PinyinListOptions {
    bool expandUncommon = false;
    bool singleCharOnly = false;
};

std::vector<Candidate> buildPinyinCandidates(const SyllableLattice& lattice, const ResourceSet& res,
                                             const PinyinListOptions& options);

// The input with its first key upper-cased: the key space of a candidate
// that covers the whole input without syllables (symbols, custom phrases).
std::string wholeInputKeys(const std::string& input);

}  // namespace orrery
