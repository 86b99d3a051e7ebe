// Simplified <-> traditional Chinese conversion tables. Binary "OTSC": magic,
// u32 version 1, then four sections in the order simplified-to-traditional
// characters, simplified-to-traditional phrases, traditional-to-simplified
// characters, traditional-to-simplified phrases; each a u32 count and entries
// (u8 unit count, UTF-16LE key, u8 unit count, UTF-16LE value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orrery {

class ByteReader;

class TradSimpleTable {
public:
    // 0 or ORR_E_RES_FORMAT.
    static int parse(const void* data, size_t size, TradSimpleTable& out);

    std::u16string toTraditional(const std::u16string& text) const;
    std::u16string toSimplified(const std::u16string& text) const;
    size_t size() const;

private:
    // Key to value, sorted by key, each key once (the first given wins).
    struct Pair {
        uint32_t key;  // in units_
        uint32_t value;
        uint8_t keySize;
        uint8_t valueSize;
    };
    struct Direction {
        std::vector<Pair> chars;
        std::vector<Pair> phrases;
        size_t longestPhrase = 0;
    };
    bool readSection(ByteReader& r, std::vector<Pair>& out, size_t* longest);
    std::u16string_view keyOf(const Pair& p) const {
        return std::u16string_view(units_).substr(p.key, p.keySize);
    }
    const Pair* find(const std::vector<Pair>& pairs, std::u16string_view key) const;
    std::u16string convert(const Direction& d, const std::u16string& text) const;

    std::u16string units_;  // every key and value

    Direction toTrad_;
    Direction toSimp_;
};

}  // namespace orrery
