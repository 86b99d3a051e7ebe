// Candidate lists of the shape-code methods (wubi, strokes).
#pragma once

#include <string>
#include <vector>

#include "candidate.h"

namespace orrery {

class CodeTable;

// Words of the typed code, then words of longer codes that start with it.
// `wildcard` (0 for none) matches any one key.
std::vector<Candidate> buildCodeCandidates(const std::string& input, const CodeTable& table,
                                           size_t prefixLimit, char wildcard);

}  // namespace orrery
