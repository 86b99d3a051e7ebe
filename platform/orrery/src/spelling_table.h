// Alternative spellings of syllables: accepted variants ("lve" for "lue",
// resource pinyin.map) and common typing slips ("zhogn" for "zhong", resource
// pinyin.map.cor). Text format, one entry a line: spelling, TAB, syllable;
// lines starting with '#' are comments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orrery {

class SpellingTable {
public:
    // 0, or ORR_E_RES_FORMAT when a line is malformed or names no syllable.
    static int parse(const void* data, size_t size, SpellingTable& out);

    int lookup(std::string_view spelling) const;  // syllable id or -1
    size_t size() const { return map_.size(); }

private:
    std::unordered_map<std::string, int> map_;
};

}  // namespace orrery
