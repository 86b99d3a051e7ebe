// Strokes as the recognizer sees them, and the boxes they are judged in.
#pragma once

#include <cstddef>
#include <vector>

namespace glyphkit {

struct InkPoint {
    int x;
    int y;
};

typedef std::vector<InkPoint> Stroke;

// A square or rectangular area in the panel's coordinates.
struct InkBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The bounding box of the strokes listed in `which` (all when empty); false
// when they hold no point.
bool boundingBox(const std::vector<Stroke>& strokes, const std::vector<size_t>& which, InkBox& box);

// A square around the centre of `box`, its side the longer side of `box`
// times `scale` (at least 1), so flat strokes such as a single horizontal
// line keep their place in the middle of the character.
InkBox squareAround(const InkBox& box, double scale);

// The square a character is judged in: the ink's own box, widened by a margin
// as in the model's samples (which fill their box), but never smaller than
// `minSide`, so that a small mark (a dot, a short stroke) stays small.
InkBox judgingBox(const InkBox& ink, int minSide);

}  // namespace glyphkit
