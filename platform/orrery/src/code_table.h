// A shape-code table (wubi 86 codes a-y, or stroke sequences 1-5): code to
// words with weights. Binary "OCTB": magic, u32 version 1, u32 entry count,
// entries (u32 weight, u8 code length, ASCII code, u8 unit count, UTF-16LE
// units). Text: UTF-8 lines "word TAB code [TAB weight]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orrery {

// A run of UTF-16 units inside a table's text block.
struct UnitsRef {
    const char16_t* data = nullptr;
    uint32_t size = 0;
    operator std::u16string_view() const { return {data, size}; }
    operator std::u16string() const { return std::u16string(data, size); }
    bool empty() const { return size == 0; }
};

// One entry, pointing into the table's blocks (valid while the table lives).
struct CodeEntry {
    UnitsRef text;
    const char* codeData = nullptr;
    uint32_t weight = 0;
    uint16_t codeSize = 0;
    std::string_view code() const { return {codeData, codeSize}; }
};

class CodeTable {
public:
    // 0 or ORR_E_RES_FORMAT.
    static int parse(const void* data, size_t size, CodeTable& out);

    // Words whose code equals `code` (heaviest first), then, up to
    // `prefixLimit` of them, words whose code extends it (heaviest first).
    // `wildcard` (0 for none) in `code` matches any one key. A text appears once.
    std::vector<const CodeEntry*> lookup(const std::string& code, size_t prefixLimit, char wildcard) const;

    size_t size() const { return entries_.size(); }

    CodeTable() = default;
    CodeTable(CodeTable&&) = default;
    CodeTable& operator=(CodeTable&&) = default;
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;

private:
    // Where an entry's strings sit in the blocks while parsing.
    struct Placed {
        uint32_t weight;
        uint32_t codeBegin;
        uint32_t textBegin;
        uint16_t codeSize;
        uint16_t textSize;
    };
    int add(uint32_t weight, std::string_view code, std::u16string_view text, std::vector<Placed>& placed);
    void finish(const std::vector<Placed>& placed);

    // All codes and texts in two blocks; entries are 32 bytes each.
    std::vector<char> codes_;
    std::vector<char16_t> texts_;
    std::vector<CodeEntry> entries_;  // sorted by code, heaviest first within a code
};

}  // namespace orrery
