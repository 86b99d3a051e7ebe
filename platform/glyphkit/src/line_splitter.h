// Splits the strokes of a written line into characters at the horizontal gaps
// between them. Chinese characters are about as wide as they are high, so a
// stroke that overlaps a character's columns, or a component that would still
// leave the character narrower than its height (the two halves of 仁), joins
// it; anything further right starts the next character.
#pragma once

#include <cstddef>
#include <vector>

#include "ink.h"

namespace glyphkit {

// Groups of stroke indices, left to right; inside a group the strokes keep
// their writing order. `charHeight` is the height of one character (the
// writing band); empty strokes are left out.
std::vector<std::vector<size_t>> splitLine(const std::vector<Stroke>& strokes, int charHeight);

}  // namespace glyphkit
