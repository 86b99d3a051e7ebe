#include "custom_phrases.h"

#include <cstdint>

namespace orrery {
namespace {

constexpr int kMaxPosition = 100;

std::vector<std::u16string> split(const std::u16string& s, char16_t sep) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
        if (at == std::u16string::npos) return parts;
        start = at + 1;
    }
}

bool parseLine(const std::u16string& line, CustomPhrase& out) {
    const auto byEquals = split(line, u'=');
    if (byEquals.size() != 2) return false;
    const auto byComma = split(byEquals[1], u',');
    if (byComma.size() != 2 || byEquals[0].empty() || byComma[0].empty() || byComma[1].empty()) return false;
    std::string abbr;
    for (char16_t c : byEquals[0]) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c < u'a' || c > u'z') return false;
        abbr += static_cast<char>(c);
    }
    int pos = 0;
    for (char16_t c : byComma[0]) {
        if (c < u'0' || c > u'9') return false;
        pos = pos * 10 + (c - u'0');
        if (pos > kMaxPosition) pos = kMaxPosition;
    }
    out.abbreviation = abbr;
    out.position = pos < 1 ? 1 : pos;
    out.text = byComma[1];
    return true;
}

}  // namespace

CustomPhrases CustomPhrases::parse(const std::u16string& text) {
    CustomPhrases out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        if (!line.empty() && line.front() == 0xFEFF) line.erase(0, 1);
        CustomPhrase p;
        if (parseLine(line, p)) out.phrases_.push_back(std::move(p));
        start = end + 1;
    }
    return out;
}

bool CustomPhrases::decodeUtf16le(const void* data, size_t size, std::u16string& out) {
    if (size % 2 != 0) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    out.clear();
    out.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) out += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
    if (!out.empty() && out[0] == 0xFEFF) out.erase(0, 1);
    return true;
}

std::string CustomPhrases::serializeUtf16le() const {
    std::u16string text;
    for (const CustomPhrase& p : phrases_) {
        for (char c : p.abbreviation) text += static_cast<char16_t>(c);
        text += u'=';
        for (char c : std::to_string(p.position)) text += static_cast<char16_t>(c);
        text += u',';
        text += p.text;
        text += u'\n';
    }
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::vector<const CustomPhrase*> CustomPhrases::find(const std::string& abbreviation) const {
    std::vector<const CustomPhrase*> out;
    for (const CustomPhrase& p : phrases_) {
        if (p.abbreviation == abbreviation) out.push_back(&p);
    }
    return out;
}

}  // namespace orrery
