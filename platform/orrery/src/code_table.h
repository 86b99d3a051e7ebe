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
    // The entries stay valid until the next lookup in this table.
    std::vector<const CodeEntry*> lookup(const std::string& code, size_t prefixLimit, char wildcard) const;

    size_t size() const { return index_.size(); }

    CodeTable() = default;
    CodeTable(CodeTable&&) = default;
    CodeTable& operator=(CodeTable&&) = default;
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;

private:
    // Records in one block of 32-bit words: weight, code size | text size
    // << 16, the text's units, the code's bytes, padding to a word.
    uint32_t weightAt(uint32_t r) const { return block_[r]; }
    std::string_view codeAt(uint32_t r) const;
    std::u16string_view textAt(uint32_t r) const;
    int add(uint32_t weight, std::string_view code, std::u16string_view text);
    void finish();

    std::vector<uint32_t> block_;
    std::vector<uint32_t> index_;  // record starts, by code, heaviest first within a code
    // The entries of the last lookup (the engine answers one call at a time).
    mutable std::vector<CodeEntry> results_;
};

}  // namespace orrery
