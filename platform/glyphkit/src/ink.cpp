/*
 * Box arithmetic on ink: the bounding box of strokes, a square scaled around a box and centred on
 * it, and the square a character is judged in, never narrower than minSide.
 */
#include "ink.h"

#include <algorithm>
#include <climits>

namespace glyphkit {

bool boundingBox(const std::vector<Stroke>& strokes, const std::vector<size_t>& which, InkBox& box) {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    auto take = [&](const Stroke& s) {
        for (const InkPoint& p : s) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
    };
    // An empty which means every stroke is used.
    if (which.empty()) {
        for (const Stroke& s : strokes) take(s);
    } else {
        for (size_t i : which) take(strokes[i]);
    }
    // left stays above right only when no point was seen, and box is then left as it was.
    if (left > right) return false;
    box.left = left;
    box.top = top;
    box.width = right - left;
    box.height = bottom - top;
    return true;
}

InkBox squareAround(const InkBox& box, double scale) {
    // The side is the longer edge times scale, cut to an int and at least 1; a 40 by 20 box at 1.5
    // gives 60, placed at left + 20 - 30.
    const int side = std::max(1, static_cast<int>(std::max(box.width, box.height) * scale));
    InkBox out;
    out.left = box.left + box.width / 2 - side / 2;
    out.top = box.top + box.height / 2 - side / 2;
    out.width = side;
    out.height = side;
    return out;
}

InkBox judgingBox(const InkBox& ink, int minSide) {
    // The simplified-Chinese model's samples fill about two thirds of their
    // box: with a smaller margin 口 reads as the enclosure 囗 and 人 as 入.
    constexpr double INK_MARGIN = 1.5;
    InkBox box = squareAround(ink, INK_MARGIN);
    if (box.width >= minSide) return box;
    // A square narrower than minSide is replaced by one minSide wide, centred on the ink the same
    // way.
    box.left = ink.left + ink.width / 2 - minSide / 2;
    box.top = ink.top + ink.height / 2 - minSide / 2;
    box.width = box.height = minSide;
    return box;
}

}  // namespace glyphkit
