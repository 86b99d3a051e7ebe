#include "code_table.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "byte_io.h"
#include "orrery/orr_sdk.h"
#include "text_codec.h"

namespace orrery {
namespace {

bool matches(std::string_view code, const std::string& pattern, char wildcard) {
    if (code.size() < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != wildcard && pattern[i] != code[i]) return false;
    }
    return true;
}

}  // namespace

int CodeTable::add(uint32_t weight, std::string_view code, std::u16string_view text,
                   std::vector<Placed>& placed) {
    if (code.size() > 0xFFFF || text.size() > 0xFFFF) return ORR_E_RES_FORMAT;
    placed.push_back({weight, static_cast<uint32_t>(codes_.size()), static_cast<uint32_t>(texts_.size()),
                      static_cast<uint16_t>(code.size()), static_cast<uint16_t>(text.size())});
    codes_.insert(codes_.end(), code.begin(), code.end());
    texts_.insert(texts_.end(), text.begin(), text.end());
    return ORR_OK;
}

int CodeTable::parse(const void* data, size_t size, CodeTable& out) {
    CodeTable table;
    std::vector<Placed> placed;
    if (size >= 4 && std::memcmp(data, "OCTB", 4) == 0) {
        ByteReader r(data, size);
        r.expectMagic("OCTB");
        const uint32_t version = r.u32();
        const uint32_t count = r.u32();
        if (!r.ok() || version != 1 || count > size) return ORR_E_RES_FORMAT;
        placed.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t weight = r.u32();
            const std::string code = r.bytes(r.u8());
            const std::u16string text = r.units(r.u8());
            if (!r.ok() || code.empty() || text.empty() || table.add(weight, code, text, placed) != ORR_OK)
                return ORR_E_RES_FORMAT;
        }
        if (!r.atEnd()) return ORR_E_RES_FORMAT;
    } else {
        std::istringstream in(std::string(static_cast<const char*>(data), size));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string word, code, weight;
            std::getline(fields, word, '\t');
            std::getline(fields, code, '\t');
            std::getline(fields, weight, '\t');
            if (word.empty() || code.empty()) return ORR_E_RES_FORMAT;
            const uint32_t w = static_cast<uint32_t>(std::strtoul(weight.c_str(), nullptr, 10));
            if (table.add(w, code, utf8ToUtf16(word), placed) != ORR_OK) return ORR_E_RES_FORMAT;
        }
    }
    table.finish(placed);
    out = std::move(table);
    return ORR_OK;
}

void CodeTable::finish(const std::vector<Placed>& placed) {
    codes_.shrink_to_fit();
    texts_.shrink_to_fit();
    entries_.clear();
    entries_.reserve(placed.size());
    for (const Placed& p : placed) {
        CodeEntry e;
        e.text = UnitsRef{texts_.data() + p.textBegin, p.textSize};
        e.codeData = codes_.data() + p.codeBegin;
        e.codeSize = p.codeSize;
        e.weight = p.weight;
        entries_.push_back(e);
    }
    std::stable_sort(entries_.begin(), entries_.end(), [](const CodeEntry& a, const CodeEntry& b) {
        if (a.code() != b.code()) return a.code() < b.code();
        return a.weight > b.weight;
    });
}

std::vector<const CodeEntry*> CodeTable::lookup(const std::string& code, size_t prefixLimit,
                                                char wildcard) const {
    std::vector<const CodeEntry*> exact, longer;
    auto collect = [&](const CodeEntry& e) { (e.codeSize == code.size() ? exact : longer).push_back(&e); };
    if (code.empty()) return {};
    if (wildcard != 0 && code.find(wildcard) != std::string::npos) {
        for (const CodeEntry& e : entries_) {
            if (matches(e.code(), code, wildcard)) collect(e);
        }
    } else {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), code,
                                   [](const CodeEntry& e, const std::string& c) { return e.code() < c; });
        for (; it != entries_.end() && it->code().substr(0, code.size()) == code; ++it) collect(*it);
    }
    auto heavier = [](const CodeEntry* a, const CodeEntry* b) {
        if (a->weight != b->weight) return a->weight > b->weight;
        return a->code() < b->code();
    };
    std::stable_sort(exact.begin(), exact.end(), heavier);
    std::stable_sort(longer.begin(), longer.end(), heavier);
    std::vector<const CodeEntry*> out;
    std::set<std::u16string_view> seen;
    for (const CodeEntry* e : exact) {
        if (seen.insert(std::u16string_view(e->text)).second) out.push_back(e);
    }
    size_t added = 0;
    for (const CodeEntry* e : longer) {
        if (added >= prefixLimit) break;
        if (seen.insert(std::u16string_view(e->text)).second) {
            out.push_back(e);
            ++added;
        }
    }
    return out;
}

}  // namespace orrery
