/*
 * Parses the text formats of symbol maps and word lists into ordered maps and looks keys up in
 * them. Both parsers get their lines from lines(), which removes a trailing CR and skips blank and
 * '#' lines. Each parser fills a local object and moves it into out only on success, so a rejected
 * file leaves out unchanged.
 */
#include "symbol_map.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "orrery/orr_sdk.h"
#include "text_codec.h"

namespace orrery {
namespace {

std::vector<std::string> lines(const void* data, size_t size) {
    std::vector<std::string> out;
    std::istringstream in(std::string(static_cast<const char*>(data), size));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line holding only "\r" counts as blank, since the CR is removed before this test.
        if (line.empty() || line[0] == '#') continue;
        out.push_back(line);
    }
    return out;
}

}  // namespace

int SymbolMap::parse(const void* data, size_t size, SymbolMap& out) {
    SymbolMap m;
    for (const std::string& line : lines(data, size)) {
        const size_t tab = line.find('\t');
        // One line without a tab, or with an empty key before it, rejects the whole file.
        if (tab == std::string::npos || tab == 0) return ORR_E_RES_FORMAT;
        std::istringstream symbols(line.substr(tab + 1));
        std::string s;
        // operator[] creates the entry before any symbol is read, so "key\t" alone gives the key
        // an empty list, and a repeated key appends to the earlier list.
        auto& list = m.map_[line.substr(0, tab)];
        while (symbols >> s) list.push_back(utf8ToUtf16(s));
    }
    out = std::move(m);
    return ORR_OK;
}

void SymbolMap::merge(const SymbolMap& other) {
    for (const auto& kv : other.map_) {
        auto& list = map_[kv.first];
        // For a shared key, the other map's symbols follow this one's, and duplicates are kept.
        list.insert(list.end(), kv.second.begin(), kv.second.end());
    }
}

const std::vector<std::u16string>* SymbolMap::find(const std::string& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
}

int WordList::parse(const void* data, size_t size, WordList& out) {
    WordList w;
    for (const std::string& line : lines(data, size)) {
        // Any space or tab in a word rejects the whole file.
        if (line.find_first_of(" \t") != std::string::npos) return ORR_E_RES_FORMAT;
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // emplace keeps the first spelling when two lines lower-case alike: "Apple" then "apple"
        // keeps "Apple".
        w.words_.emplace(lower, line);
    }
    out = std::move(w);
    return ORR_OK;
}

const std::string* WordList::find(const std::string& lowerKeys) const {
    auto it = words_.find(lowerKeys);
    return it == words_.end() ? nullptr : &it->second;
}

}  // namespace orrery
