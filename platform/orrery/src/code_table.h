// A shape-code table (wubi 86 codes a-y, or stroke sequences 1-5): code to
// words with weights. Binary "OCTB": magic, u32 version 1, u32 entry count,
// entries (u32 weight, u8 code length, ASCII code, u8 unit count, UTF-16LE
// units). Text: UTF-8 lines "word TAB code [TAB weight]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orrery {

struct CodeEntry {
    std::string code;
    std::u16string text;
    uint32_t weight = 0;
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

private:
    void finish();
    std::vector<CodeEntry> entries_;  // sorted by code, heaviest first within a code
};

}  // namespace orrery
