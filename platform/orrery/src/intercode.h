// Internal codes: a word together with its syllables, so that the words a
// user picked in several steps can be learned as one word. A code is a run
// of text units followed by a run of syllable marks (kSyllableMark + id);
// the codes of consecutive choices simply concatenate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orrery {

constexpr char16_t kSyllableMark = 0xE000;

std::u16string encodeIntercode(std::u16string_view text, const std::vector<uint16_t>& syllables);

// The concatenated text and syllables of a code; `complete` is false when some
// part of the text came without syllables (a wubi word, a custom phrase).
struct DecodedWord {
    std::u16string text;
    std::vector<uint16_t> syllables;
    bool complete = true;
};
DecodedWord decodeIntercode(const std::u16string& code);

}  // namespace orrery
