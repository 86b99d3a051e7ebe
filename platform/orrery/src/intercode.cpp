/*
 * Converts between a word's text plus syllable ids and its internal code, and splits a
 * concatenation of such codes back into text and syllables. Encoding appends one mark per syllable
 * after the text. Decoding walks alternating runs of text units and marks.
 */
#include "intercode.h"

#include "syllable_inventory.h"

namespace orrery {
namespace {

// A unit is a mark only within the inventory's id range; units above it decode as text.
bool isMark(char16_t u) { return u >= kSyllableMark && u < kSyllableMark + SyllableInventory::count(); }

}  // namespace

std::u16string encodeIntercode(std::u16string_view text, const std::vector<uint16_t>& syllables) {
    std::u16string out(text);
    for (uint16_t id : syllables) out += static_cast<char16_t>(kSyllableMark + id);
    return out;
}

DecodedWord decodeIntercode(const std::u16string& code) {
    DecodedWord out;
    size_t i = 0;
    while (i < code.size()) {
        size_t textUnits = 0;
        while (i < code.size() && !isMark(code[i])) {
            out.text += code[i++];
            ++textUnits;
        }
        size_t marks = 0;
        while (i < code.size() && isMark(code[i])) {
            out.syllables.push_back(static_cast<uint16_t>(code[i++] - kSyllableMark));
            ++marks;
        }
        // A run must have one mark per text unit: text "ab" followed by one mark leaves complete
        // false, as does a run of marks with no text before it.
        if (textUnits == 0 || marks != textUnits) out.complete = false;
    }
    if (out.text.empty()) out.complete = false;
    return out;
}

}  // namespace orrery
