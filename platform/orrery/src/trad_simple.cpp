/*
 * Loads the simplified/traditional tables and converts text with them. Every key and value is
 * appended to the single buffer units_, and each Pair holds offsets and lengths into it. parse
 * reads the four sections in file order into a local table and moves it into out only when the
 * whole block is valid. convert walks the text left to right, trying phrase keys from the longest
 * phrase length down to two units before looking up a single unit.
 */
#include "trad_simple.h"

#include <algorithm>

#include "byte_io.h"
#include "orrery/orr_sdk.h"

namespace orrery {
bool TradSimpleTable::readSection(ByteReader& r, std::vector<Pair>& out, size_t* longest) {
    // Each entry takes at least two length bytes, so a count above the bytes left cannot be met;
    // rejecting it also keeps reserve from acting on a huge count.
    const uint32_t count = r.u32();
    if (!r.ok() || count > r.remaining()) return false;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::u16string key = r.units(r.u8());
        const std::u16string value = r.units(r.u8());
        // An empty key rejects the section, while an empty value is accepted and converts its key
        // to nothing.
        if (!r.ok() || key.empty()) return false;
        if (longest) *longest = std::max(*longest, key.size());
        // The key offset is the buffer length before the key is appended, and the value offset is
        // set after it; both lengths came from u8 reads, so they fit the uint8_t fields.
        Pair p{static_cast<uint32_t>(units_.size()), 0, static_cast<uint8_t>(key.size()),
               static_cast<uint8_t>(value.size())};
        units_ += key;
        p.value = static_cast<uint32_t>(units_.size());
        units_ += value;
        out.push_back(p);
    }
    // Because the sort is stable, equal keys stay in file order, so unique keeps the first entry
    // read for each key; keys order by code unit.
    std::stable_sort(out.begin(), out.end(),
                     [this](const Pair& a, const Pair& b) { return keyOf(a) < keyOf(b); });
    out.erase(std::unique(out.begin(), out.end(),
                          [this](const Pair& a, const Pair& b) { return keyOf(a) == keyOf(b); }),
              out.end());
    out.shrink_to_fit();
    return true;
}

const TradSimpleTable::Pair* TradSimpleTable::find(const std::vector<Pair>& pairs,
                                                   std::u16string_view key) const {
    // The binary search relies on readSection having sorted and deduplicated the pairs.
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [this](const Pair& p, std::u16string_view k) { return keyOf(p) < k; });
    return it != pairs.end() && keyOf(*it) == key ? &*it : nullptr;
}

int TradSimpleTable::parse(const void* data, size_t size, TradSimpleTable& out) {
    ByteReader r(data, size);
    r.expectMagic("OTSC");
    if (r.u32() != 1 || !r.ok()) return ORR_E_RES_FORMAT;
    TradSimpleTable t;
    // longestPhrase is tracked only for the phrase sections, because convert uses it only to bound
    // phrase lookups.
    if (!t.readSection(r, t.toTrad_.chars, nullptr) ||
        !t.readSection(r, t.toTrad_.phrases, &t.toTrad_.longestPhrase) ||
        !t.readSection(r, t.toSimp_.chars, nullptr) ||
        !t.readSection(r, t.toSimp_.phrases, &t.toSimp_.longestPhrase) || !r.atEnd()) {
        return ORR_E_RES_FORMAT;
    }
    t.units_.shrink_to_fit();
    out = std::move(t);
    return ORR_OK;
}

// Longest phrase match first, then character by character; unknown text passes unchanged.
std::u16string TradSimpleTable::convert(const Direction& d, const std::u16string& text) const {
    const std::u16string_view all(units_);
    const std::u16string_view in(text);
    std::u16string out;
    size_t i = 0;
    while (i < in.size()) {
        bool done = false;
        // len counts down from min(longestPhrase, units left) to 2: with longestPhrase 4 and 3
        // units left, it tries 3 then 2. When longestPhrase is below 2, the loop does not run at
        // all.
        for (size_t len = std::min(d.longestPhrase, in.size() - i); len >= 2 && !done; --len) {
            if (const Pair* p = find(d.phrases, in.substr(i, len))) {
                out += all.substr(p->value, p->valueSize);
                i += len;
                done = true;
            }
        }
        if (done) continue;
        const Pair* p = find(d.chars, in.substr(i, 1));
        // A unit with no entry is copied unchanged, so an unlisted surrogate pair passes through
        // one unit at a time.
        out += p ? all.substr(p->value, p->valueSize) : in.substr(i, 1);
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
    // These are counts after deduplication, so repeated keys are counted once.
    return toTrad_.chars.size() + toTrad_.phrases.size() + toSimp_.chars.size() + toSimp_.phrases.size();
}

}  // namespace orrery
