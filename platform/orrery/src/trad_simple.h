// Simplified <-> traditional Chinese conversion tables. Binary "OTSC": magic,
// u32 version 1, then four sections in the order simplified-to-traditional
// characters, simplified-to-traditional phrases, traditional-to-simplified
// characters, traditional-to-simplified phrases; each a u32 count and entries
// (u8 unit count, UTF-16LE key, u8 unit count, UTF-16LE value).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace orrery {

class TradSimpleTable {
public:
    // 0 or ORR_E_RES_FORMAT.
    static int parse(const void* data, size_t size, TradSimpleTable& out);

    std::u16string toTraditional(const std::u16string& text) const;
    std::u16string toSimplified(const std::u16string& text) const;
    size_t size() const;

private:
    struct Direction {
        std::unordered_map<std::u16string, std::u16string> chars;
        std::unordered_map<std::u16string, std::u16string> phrases;
        size_t longestPhrase = 0;
    };
    static std::u16string convert(const Direction& d, const std::u16string& text);

    Direction toTrad_;
    Direction toSimp_;
};

}  // namespace orrery
