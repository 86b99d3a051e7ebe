/*
 * Turns each stroke that has a point into a column span taken from its bounding box, sorts the
 * spans by left edge, then sweeps from left to right. Each span either joins the group before it,
 * when it overlaps that group's columns or lies close enough without making the group too wide, or
 * starts a new group. Each group's stroke indices are then sorted back into writing order.
 */
#include "line_splitter.h"

#include <algorithm>

namespace glyphkit {
namespace {

struct Span {
    int left;
    int right;
    std::vector<size_t> strokes;
};

// How far apart two parts of one character may lie, and how wide a character
// may grow, as fractions of the character height.
constexpr double JOIN_GAP = 0.3;
constexpr double MAX_WIDTH = 1.05;

// For example, with charHeight 100, a group spanning 0..40 takes a span over 60..95, since the gap
// is 20 (within 30) and the width is 95 (within 105). It refuses a span starting at 75, where the
// gap is 35.
bool joins(const Span& group, const Span& next, int charHeight) {
    if (next.left <= group.right) return true;  // overlapping columns
    const int gap = next.left - group.right;
    const int width = std::max(group.right, next.right) - group.left;
    return gap <= charHeight * JOIN_GAP && width <= charHeight * MAX_WIDTH;
}

}  // namespace

std::vector<std::vector<size_t>> splitLine(const std::vector<Stroke>& strokes, int charHeight) {
    std::vector<Span> spans;
    for (size_t i = 0; i < strokes.size(); ++i) {
        InkBox box;
        if (!boundingBox(strokes, {i}, box)) continue;
        spans.push_back({box.left, box.left + box.width, {i}});
    }
    // A stable sort keeps writing order among spans that start in the same column.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.left < b.left; });
    std::vector<Span> groups;
    for (const Span& s : spans) {
        // charHeight is clamped to 1, so a zero or negative band still gives positive limits.
        if (!groups.empty() && joins(groups.back(), s, std::max(charHeight, 1))) {
            Span& g = groups.back();
            g.right = std::max(g.right, s.right);
            g.strokes.push_back(s.strokes.front());
        } else {
            groups.push_back(s);
        }
    }
    std::vector<std::vector<size_t>> out;
    for (Span& g : groups) {
        std::sort(g.strokes.begin(), g.strokes.end());
        out.push_back(g.strokes);
    }
    return out;
}

}  // namespace glyphkit
