/*
 * Parses a UTF-16 list of "abbr=pos,text" lines, finds phrases by abbreviation, and writes them
 * back as UTF-16LE with a byte-order mark. Each entry holds offsets into the kept text and into a
 * buffer of lowercased abbreviations, and at() turns them into views on demand. Offsets rather
 * than views keep entries valid when the object, and so its strings, are moved.
 */
#include "custom_phrases.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace orrery {
namespace {

constexpr int kMaxPosition = 100;

// The parts of one "abbr=pos,text" line, read in place.
struct LineParts {
    std::u16string_view abbr;
    int position = 1;
    size_t textAt = 0;  // in the line
};

bool splitLine(std::u16string_view line, LineParts& out) {
    // A line needs exactly one '=' and exactly one ',' after it, so a second comma anywhere in the
    // text rejects it.
    const size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos || line.find(u'=', eq + 1) != std::u16string_view::npos) return false;
    const size_t comma = line.find(u',', eq + 1);
    if (comma == std::u16string_view::npos || line.find(u',', comma + 1) != std::u16string_view::npos)
        return false;
    const std::u16string_view posUnits = line.substr(eq + 1, comma - eq - 1);
    out.abbr = line.substr(0, eq);
    // An empty position or empty text also rejects the line.
    if (out.abbr.empty() || out.abbr.size() > 0xFFFF || posUnits.empty() || comma + 1 == line.size())
        return false;
    for (char16_t c : out.abbr) {
        // Upper-case letters are folded only for this check; anything but an ASCII letter rejects
        // the line.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c < u'a' || c > u'z') return false;
    }
    int pos = 0;
    for (char16_t c : posUnits) {
        if (c < u'0' || c > u'9') return false;
        pos = pos * 10 + (c - u'0');
        // Clamped at every digit so a long run cannot overflow: "250" goes 2, 25, 250, then 100.
        if (pos > kMaxPosition) pos = kMaxPosition;
    }
    // A position of "0" becomes 1. Example: "ABC=7,hi" gives abbreviation "ABC" (lowered when
    // stored), position 7, and text starting at unit 6.
    out.position = pos < 1 ? 1 : pos;
    out.textAt = comma + 1;
    return true;
}

}  // namespace

CustomPhrases CustomPhrases::parse(std::u16string text) {
    CustomPhrases out;
    out.text_ = std::move(text);
    const std::u16string_view all(out.text_);
    const size_t lines = static_cast<size_t>(std::count(all.begin(), all.end(), u'\n')) + 1;
    out.entries_.reserve(lines);
    out.abbrs_.reserve(lines * 4);
    size_t start = 0;
    // Using <= also visits the empty piece after a trailing newline; it fails splitLine like any
    // other empty line.
    while (start <= all.size()) {
        size_t end = all.find(u'\n', start);
        if (end == std::u16string_view::npos) end = all.size();
        size_t lineAt = start;
        std::u16string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == 0xFEFF) {
            line.remove_prefix(1);
            // A mark at the start of a line is skipped and lineAt moves past it, so textAt stays
            // an offset into text_.
            ++lineAt;
        }
        LineParts parts;
        if (splitLine(line, parts)) {
            Entry e;
            e.abbrAt = static_cast<uint32_t>(out.abbrs_.size());
            e.abbrLen = static_cast<uint16_t>(parts.abbr.size());
            for (char16_t c : parts.abbr)
                out.abbrs_ += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
            e.position = static_cast<uint16_t>(parts.position);
            e.textAt = static_cast<uint32_t>(lineAt + parts.textAt);
            e.textLen = static_cast<uint32_t>(line.size() - parts.textAt);
            out.entries_.push_back(e);
        }
        start = end + 1;
    }
    return out;
}

bool CustomPhrases::decodeUtf16le(const void* data, size_t size, std::u16string& out) {
    if (size % 2 != 0) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    const auto unit = [b](size_t i) { return static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8)); };
    const size_t units = size / 2;
    // Only a leading 0xFEFF is dropped. An odd byte count returns false and leaves out untouched.
    const size_t first = units > 0 && unit(0) == 0xFEFF ? 1 : 0;  // the byte-order mark is not text
    out.resize(units - first);
    for (size_t i = first; i < units; ++i) out[i - first] = unit(i);
    return true;
}

CustomPhrase CustomPhrases::at(const Entry& e) const {
    CustomPhrase p;
    p.abbreviation = std::string_view(abbrs_).substr(e.abbrAt, e.abbrLen);
    p.position = e.position;
    p.text = std::u16string_view(text_).substr(e.textAt, e.textLen);
    return p;
}

std::string CustomPhrases::serializeUtf16le() const {
    std::u16string text;
    for (const Entry& e : entries_) {
        const CustomPhrase p = at(e);
        for (char c : p.abbreviation) text += static_cast<char16_t>(c);
        text += u'=';
        for (char c : std::to_string(p.position)) text += static_cast<char16_t>(c);
        text += u',';
        text += p.text;
        text += u'\n';
    }
    // FF FE is the UTF-16LE byte-order mark. Each entry becomes one line that parse reads back
    // into the same abbreviation, position and text.
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::vector<CustomPhrase> CustomPhrases::find(const std::string& abbreviation) const {
    std::vector<CustomPhrase> out;
    const std::string_view all(abbrs_);
    for (const Entry& e : entries_) {
        // Stored abbreviations are lowercase, so a mixed-case argument finds nothing. Matches come
        // back in file order.
        if (all.substr(e.abbrAt, e.abbrLen) == abbreviation) out.push_back(at(e));
    }
    return out;
}

}  // namespace orrery
