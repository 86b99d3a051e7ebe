/*
 * Builds a zinnia recognizer from model bytes that stay in the caller's memory and asks it for
 * candidates. open rejects input that is too short, creates the recognizer and opens it from the
 * caller's pointer. close releases both. classify turns the chosen strokes into a zinnia character
 * placed relative to a box, then converts each UTF-8 result to UCS-2.
 */
#include "char_classifier.h"

#include <zinnia.h>

#include "utf8_ucs2.h"

namespace glyphkit {
namespace {
// zinnia reads a magic number and a version before trusting the length, so
// anything shorter cannot be a model and must not be handed over.
constexpr uint64_t MIN_MODEL_BYTES = 16;
}  // namespace

CharClassifier::~CharClassifier() { close(); }

bool CharClassifier::open(const void* model, uint64_t length) {
    // Any earlier recognizer is released first, so a failed open leaves the classifier closed
    // rather than holding the old model.
    close();
    if (!model || length < MIN_MODEL_BYTES) return false;
    zinnia_recognizer_t* r = zinnia_recognizer_new();
    if (!r) return false;
    if (!zinnia_recognizer_open_from_ptr(r, static_cast<const char*>(model), static_cast<size_t>(length))) {
        // The new recognizer is destroyed on failure, so a rejected model leaves nothing allocated
        // and recognizer_ stays null.
        zinnia_recognizer_destroy(r);
        return false;
    }
    recognizer_ = r;
    return true;
}

void CharClassifier::close() {
    if (!recognizer_) return;
    zinnia_recognizer_close(recognizer_);
    zinnia_recognizer_destroy(recognizer_);
    recognizer_ = nullptr;
}

std::vector<std::u16string> CharClassifier::classify(const std::vector<Stroke>& strokes,
                                                     const std::vector<size_t>& which, const InkBox& box,
                                                     int nbest) const {
    std::vector<std::u16string> out;
    if (!recognizer_ || which.empty() || nbest <= 0) return out;
    zinnia_character_t* c = zinnia_character_new();
    if (!c) return out;
    zinnia_character_set_width(c, static_cast<size_t>(box.width));
    zinnia_character_set_height(c, static_cast<size_t>(box.height));
    size_t id = 0;
    for (size_t i : which) {
        // Each listed stroke gets the next id from 0, whatever its index in strokes, and its
        // points are shifted so the box corner is the origin; for example, which {4, 7} gives ids
        // 0 and 1.
        for (const InkPoint& p : strokes[i]) zinnia_character_add(c, id, p.x - box.left, p.y - box.top);
        ++id;
    }
    zinnia_result_t* result = zinnia_recognizer_classify(recognizer_, c, static_cast<size_t>(nbest));
    if (result) {
        for (size_t i = 0; i < zinnia_result_size(result); ++i) {
            std::u16string units;
            // Candidates that fail conversion or come out empty are dropped, so out can hold fewer
            // than nbest entries.
            if (utf8ToUcs2(zinnia_result_value(result, i), units) && !units.empty()) out.push_back(units);
        }
        zinnia_result_destroy(result);
    }
    zinnia_character_destroy(c);
    return out;
}

}  // namespace glyphkit
