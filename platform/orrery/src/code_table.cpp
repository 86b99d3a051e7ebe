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

int parseBinary(const void* data, size_t size, std::vector<CodeEntry>& out) {
    ByteReader r(data, size);
    r.expectMagic("OCTB");
    const uint32_t version = r.u32();
    const uint32_t count = r.u32();
    if (!r.ok() || version != 1 || count > size) return ORR_E_RES_FORMAT;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CodeEntry e;
        e.weight = r.u32();
        e.code = r.bytes(r.u8());
        e.text = r.units(r.u8());
        if (!r.ok() || e.code.empty() || e.text.empty()) return ORR_E_RES_FORMAT;
        out.push_back(std::move(e));
    }
    return r.atEnd() ? ORR_OK : ORR_E_RES_FORMAT;
}

int parseText(const void* data, size_t size, std::vector<CodeEntry>& out) {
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
        CodeEntry e;
        e.code = code;
        e.text = utf8ToUtf16(word);
        e.weight = static_cast<uint32_t>(std::strtoul(weight.c_str(), nullptr, 10));
        out.push_back(std::move(e));
    }
    return ORR_OK;
}

bool matches(const std::string& code, const std::string& pattern, char wildcard) {
    if (code.size() < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != wildcard && pattern[i] != code[i]) return false;
    }
    return true;
}

}  // namespace

int CodeTable::parse(const void* data, size_t size, CodeTable& out) {
    CodeTable table;
    const bool binary = size >= 4 && std::memcmp(data, "OCTB", 4) == 0;
    const int rc = binary ? parseBinary(data, size, table.entries_) : parseText(data, size, table.entries_);
    if (rc != ORR_OK) return rc;
    table.finish();
    out = std::move(table);
    return ORR_OK;
}

void CodeTable::finish() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const CodeEntry& a, const CodeEntry& b) {
        if (a.code != b.code) return a.code < b.code;
        return a.weight > b.weight;
    });
}

std::vector<const CodeEntry*> CodeTable::lookup(const std::string& code, size_t prefixLimit,
                                                char wildcard) const {
    std::vector<const CodeEntry*> exact, longer;
    auto collect = [&](const CodeEntry& e) { (e.code.size() == code.size() ? exact : longer).push_back(&e); };
    if (code.empty()) return {};
    if (wildcard != 0 && code.find(wildcard) != std::string::npos) {
        for (const CodeEntry& e : entries_) {
            if (matches(e.code, code, wildcard)) collect(e);
        }
    } else {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), code,
                                   [](const CodeEntry& e, const std::string& c) { return e.code < c; });
        for (; it != entries_.end() && it->code.compare(0, code.size(), code) == 0; ++it) collect(*it);
    }
    auto heavier = [](const CodeEntry* a, const CodeEntry* b) {
        if (a->weight != b->weight) return a->weight > b->weight;
        return a->code < b->code;
    };
    std::stable_sort(exact.begin(), exact.end(), heavier);
    std::stable_sort(longer.begin(), longer.end(), heavier);
    std::vector<const CodeEntry*> out;
    std::set<std::u16string> seen;
    for (const CodeEntry* e : exact) {
        if (seen.insert(e->text).second) out.push_back(e);
    }
    size_t added = 0;
    for (const CodeEntry* e : longer) {
        if (added >= prefixLimit) break;
        if (seen.insert(e->text).second) {
            out.push_back(e);
            ++added;
        }
    }
    return out;
}

}  // namespace orrery
