// The user's custom phrases: typing the abbreviation offers the phrase at the
// given place of the candidate list. Text of one phrase a line,
// "abbr=pos,text" (UTF-16LE with a byte-order mark as stored on disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orrery {

// A phrase as found: views into its list, valid while the list is unchanged.
struct CustomPhrase {
    std::string_view abbreviation;  // lower-case letters
    int position = 1;               // 1 = first candidate
    std::u16string_view text;
};

class CustomPhrases {
public:
    // Lines that do not follow the format are skipped. The list keeps the text
    // and points into it, so a large file costs one pass and few allocations.
    static CustomPhrases parse(std::u16string text);
    // UTF-16LE bytes, with or without a byte-order mark; an odd size is malformed.
    static bool decodeUtf16le(const void* data, size_t size, std::u16string& out);
    // FF FE then one "abbr=pos,text" line (LF) per phrase, in list order.
    std::string serializeUtf16le() const;

    // Phrases for an abbreviation, in list order.
    std::vector<CustomPhrase> find(const std::string& abbreviation) const;
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint32_t abbrAt;  // in abbrs_
        uint16_t abbrLen;
        uint16_t position;
        uint32_t textAt;  // in text_
        uint32_t textLen;
    };
    CustomPhrase at(const Entry& e) const;

    std::u16string text_;  // the parsed text: phrase texts lie in it
    std::string abbrs_;    // the lower-cased abbreviations, one after another
    std::vector<Entry> entries_;
};

}  // namespace orrery
