// One character from its strokes, through a zinnia recognition model that is
// read in place from the caller's memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ink.h"

struct zinnia_recognizer_t;

namespace glyphkit {

class CharClassifier {
public:
    CharClassifier() = default;
    ~CharClassifier();
    CharClassifier(const CharClassifier&) = delete;
    CharClassifier& operator=(const CharClassifier&) = delete;

    // false when the bytes are not a model; the bytes must outlive the classifier.
    bool open(const void* model, uint64_t length);
    void close();
    bool isOpen() const { return recognizer_ != nullptr; }

    // Up to `nbest` candidates, best first, for the strokes listed in `which`
    // judged inside `box`. Candidates outside UCS-2 are left out.
    std::vector<std::u16string> classify(const std::vector<Stroke>& strokes, const std::vector<size_t>& which,
                                         const InkBox& box, int nbest) const;

    zinnia_recognizer_t* recognizer_ = nullptr;
};

}  // namespace glyphkit
