#include "trad_simple.h"

#include <algorithm>

#include "byte_io.h"
#include "orrery/orr_sdk.h"

namespace orrery {
namespace {

bool readSection(ByteReader& r, std::unordered_map<std::u16string, std::u16string>& map, size_t* longest) {
    const uint32_t count = r.u32();
    if (!r.ok() || count > r.remaining()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::u16string key = r.units(r.u8());
        std::u16string value = r.units(r.u8());
        if (!r.ok() || key.empty()) return false;
        if (longest) *longest = std::max(*longest, key.size());
        map.emplace(std::move(key), std::move(value));
    }
    return true;
}

}  // namespace

int TradSimpleTable::parse(const void* data, size_t size, TradSimpleTable& out) {
    ByteReader r(data, size);
    r.expectMagic("OTSC");
    if (r.u32() != 1 || !r.ok()) return ORR_E_RES_FORMAT;
    TradSimpleTable t;
    if (!readSection(r, t.toTrad_.chars, nullptr) ||
        !readSection(r, t.toTrad_.phrases, &t.toTrad_.longestPhrase) ||
        !readSection(r, t.toSimp_.chars, nullptr) ||
        !readSection(r, t.toSimp_.phrases, &t.toSimp_.longestPhrase) || !r.atEnd()) {
        return ORR_E_RES_FORMAT;
    }
    out = std::move(t);
    return ORR_OK;
}

// Longest phrase match first, then character by character; unknown text passes unchanged.
std::u16string TradSimpleTable::convert(const Direction& d, const std::u16string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        bool done = false;
        for (size_t len = std::min(d.longestPhrase, text.size() - i); len >= 2 && !done; --len) {
            auto it = d.phrases.find(text.substr(i, len));
            if (it != d.phrases.end()) {
                out += it->second;
                i += len;
                done = true;
            }
        }
        if (done) continue;
        auto it = d.chars.find(text.substr(i, 1));
        out += it != d.chars.end() ? it->second : text.substr(i, 1);
        ++i;
    }
    return out;
}

std::u16string TradSimpleTable::toTraditional(const std::u16string& text) const {
    return convert(toTrad_, text);
}
std::u16string TradSimpleTable::toSimplified(const std::u16string& text) const {
    return convert(toSimp_, text);
}

size_t TradSimpleTable::size() const {
    return toTrad_.chars.size() + toTrad_.phrases.size() + toSimp_.chars.size() + toSimp_.phrases.size();
}

}  // namespace orrery
