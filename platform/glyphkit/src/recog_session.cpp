/*
 * Keeps the strokes fed point by point, with (-1, -1) closing the stroke in progress. On each
 * update it recognises them either as one character or as a line split into characters. Both paths
 * build a square judging box around the ink, with a floor tied to the writing area or band, so
 * small marks are judged small. update clears the previous candidates first, so after it returns,
 * results_ holds only that update's output.
 */
#include "recog_session.h"

#include <algorithm>

#include "line_splitter.h"

namespace glyphkit {
namespace {
// A mark is judged in a box no smaller than this part of the writing area (or
// of the writing band's height in a line).
constexpr double MIN_SIDE = 0.4;

std::vector<size_t> allIndices(size_t n) {
    std::vector<size_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = i;
    return v;
}
}  // namespace

void RecogSession::reset() {
    strokes_.clear();
    current_.clear();
    hasArea_ = false;
    area_ = InkBox();
    results_.clear();
}

void RecogSession::addPoint(int x, int y) {
    // A closing marker with no points before it adds nothing, so repeated (-1, -1) pairs never
    // make empty strokes.
    if (x == -1 && y == -1) {
        if (!current_.empty()) strokes_.push_back(current_);
        current_.clear();
        return;
    }
    current_.push_back({x, y});
}

std::vector<Stroke> RecogSession::allStrokes() const {
    // Returns a copy holding the unfinished stroke, so candidates can appear while the pen is
    // down; strokes_ itself is not changed.
    std::vector<Stroke> all = strokes_;
    if (!current_.empty()) all.push_back(current_);
    return all;
}

void RecogSession::update(const CharClassifier& classifier, bool line, int nbest) {
    results_.clear();
    const std::vector<Stroke> strokes = allStrokes();
    if (strokes.empty()) return;
    if (line) {
        updateLine(classifier, strokes, nbest);
    } else {
        updateChar(classifier, strokes, nbest);
    }
}

void RecogSession::updateChar(const CharClassifier& classifier, const std::vector<Stroke>& strokes,
                              int nbest) {
    InkBox ink;
    boundingBox(strokes, {}, ink);
    // Without a writing area the floor is 1, so the box follows the ink alone. With a 1000 x 1000
    // area the floor is 400.
    const int minSide = hasArea_ ? static_cast<int>(std::min(area_.width, area_.height) * MIN_SIDE) : 1;
    const InkBox box = judgingBox(ink, minSide);
    results_ = classifier.classify(strokes, allIndices(strokes.size()), box, nbest);
}

// The best reading of every character gives the first candidate; the
// alternatives of the last character (the one being written) give the rest.
void RecogSession::updateLine(const CharClassifier& classifier, const std::vector<Stroke>& strokes,
                              int nbest) {
    InkBox all;
    boundingBox(strokes, {}, all);
    // Without an area, the band is the box of all the ink, so the height of the writing becomes
    // the character height.
    const InkBox band = hasArea_ ? area_ : all;
    const int charHeight = std::max(band.height, 1);
    std::u16string prefix;
    std::vector<std::u16string> last;
    const std::vector<std::vector<size_t>> groups = splitLine(strokes, charHeight);
    for (size_t g = 0; g < groups.size(); ++g) {
        InkBox ink;
        boundingBox(strokes, groups[g], ink);
        const InkBox box = judgingBox(ink, static_cast<int>(charHeight * MIN_SIDE));
        const bool isLast = g + 1 == groups.size();
        std::vector<std::u16string> cands = classifier.classify(strokes, groups[g], box, isLast ? nbest : 1);
        // A group the classifier gives nothing for is left out of the text; the update goes on
        // with the next group.
        if (cands.empty()) continue;
        if (isLast) {
            last = cands;
        } else {
            prefix += cands.front();
        }
    }
    // When the last group yields nothing, the prefix alone is the single candidate; with no
    // readings at all, there is no candidate.
    if (last.empty()) {
        if (!prefix.empty()) results_.push_back(prefix);
        return;
    }
    for (const std::u16string& c : last) results_.push_back(prefix + c);
}

}  // namespace glyphkit
