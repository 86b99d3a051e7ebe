// The user's custom phrases: typing the abbreviation offers the phrase at the
// given place of the candidate list. Text of one phrase a line,
// "abbr=pos,text" (UTF-16LE with a byte-order mark as stored on disk).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orrery {

struct CustomPhrase {
    std::string abbreviation;  // lower-case letters
    int position = 1;          // 1 = first candidate
    std::u16string text;
};

class CustomPhrases {
public:
    // Lines that do not follow the format are skipped.
    static CustomPhrases parse(const std::u16string& text);
    // UTF-16LE bytes, with or without a byte-order mark; an odd size is malformed.
    static bool decodeUtf16le(const void* data, size_t size, std::u16string& out);
    // FF FE then one "abbr=pos,text" line (LF) per phrase, in list order.
    std::string serializeUtf16le() const;

    // Phrases for an abbreviation, in list order.
    std::vector<const CustomPhrase*> find(const std::string& abbreviation) const;
    size_t size() const { return phrases_.size(); }

private:
    std::vector<CustomPhrase> phrases_;
};

}  // namespace orrery
