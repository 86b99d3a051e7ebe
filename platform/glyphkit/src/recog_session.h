// One recognition session: the points fed so far, the writing area and the
// candidates of the last update.
#pragma once

#include <string>
#include <vector>

#include "char_classifier.h"
#include "ink.h"

namespace glyphkit {

class RecogSession {
public:
    void reset();
    // (-1, -1) ends the stroke being written.
    void addPoint(int x, int y);
    void setArea(const InkBox& area) {
        area_ = area;
        hasArea_ = true;
    }
    // Recognises every stroke, the unfinished one included.
    void update(const CharClassifier& classifier, bool line, int nbest);

    std::vector<Stroke> strokes_;
    Stroke current_;
    InkBox area_;
    bool hasArea_ = false;
    std::vector<std::u16string> results_;

private:
    std::vector<Stroke> allStrokes() const;
    void updateChar(const CharClassifier& classifier, const std::vector<Stroke>& strokes, int nbest);
    void updateLine(const CharClassifier& classifier, const std::vector<Stroke>& strokes, int nbest);
};

}  // namespace glyphkit
