// Symbols and emoji offered for a typed key ("dui" -> "✓"), and plain word
// lists (English words offered as typed). UTF-8 text, one key a line:
// key TAB symbol [SPACE symbol ...]; a word list line is just the word.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace orrery {

class SymbolMap {
public:
    // 0 or ORR_E_RES_FORMAT.
    static int parse(const void* data, size_t size, SymbolMap& out);
    // Merges another map's entries after this one's.
    void merge(const SymbolMap& other);

    const std::vector<std::u16string>* find(const std::string& key) const;
    size_t size() const { return map_.size(); }

private:
    std::map<std::string, std::vector<std::u16string>> map_;
};

class WordList {
public:
    static int parse(const void* data, size_t size, WordList& out);
    // The listed spelling of a word typed in lower case, or null.
    const std::string* find(const std::string& lowerKeys) const;
    size_t size() const { return words_.size(); }

private:
    std::map<std::string, std::string> words_;  // lower-cased -> as listed
};

}  // namespace orrery
