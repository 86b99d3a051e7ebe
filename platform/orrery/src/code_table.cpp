/*
 * Stores shape-code entries in one flat block of 32-bit words addressed by record start, read from
 * the binary OCTB form or from tab-separated UTF-8 lines. parse fills the block through add, then
 * finish sorts index_ so lookup can binary-search codes. lookup writes its answer into results_,
 * so the pointers it returns last only until the next lookup in the same table.
 */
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
    // A code shorter than the pattern never matches. A longer one matches when its first
    // pattern.size() keys agree, so wildcard lookups also reach extending codes.
    if (code.size() < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != wildcard && pattern[i] != code[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view CodeTable::codeAt(uint32_t r) const {
    // The size word holds text units in the high half and code bytes in the low half; the code's
    // bytes start right after the text units.
    const uint32_t sizes = block_[r + 1];
    const char16_t* text = reinterpret_cast<const char16_t*>(block_.data() + r + 2);
    return std::string_view(reinterpret_cast<const char*>(text + (sizes >> 16)), sizes & 0xFFFF);
}

std::u16string_view CodeTable::textAt(uint32_t r) const {
    return std::u16string_view(reinterpret_cast<const char16_t*>(block_.data() + r + 2), block_[r + 1] >> 16);
}

int CodeTable::add(uint32_t weight, std::string_view code, std::u16string_view text) {
    if (code.size() > 0xFFFF || text.size() > 0xFFFF) return ORR_E_RES_FORMAT;
    // Example: a 2-unit text and code "abc" need 7 bytes, padded to 2 words, so with its head the
    // record takes 4 words.
    const size_t bytes = text.size() * 2 + code.size();
    const uint32_t r = static_cast<uint32_t>(block_.size());
    index_.push_back(r);
    block_.push_back(weight);
    block_.push_back(static_cast<uint32_t>(code.size()) | static_cast<uint32_t>(text.size()) << 16);
    // Zero-filled first, so the padding after the code has a defined value.
    block_.resize(block_.size() + (bytes + 3) / 4, 0);
    // Taken after resize because growing block_ can move its storage.
    char* at = reinterpret_cast<char*>(block_.data() + r + 2);
    std::memcpy(at, text.data(), text.size() * 2);
    std::memcpy(at + text.size() * 2, code.data(), code.size());
    return ORR_OK;
}

int CodeTable::parse(const void* data, size_t size, CodeTable& out) {
    CodeTable table;
    if (size >= 4 && std::memcmp(data, "OCTB", 4) == 0) {
        ByteReader r(data, size);
        r.expectMagic("OCTB");
        const uint32_t version = r.u32();
        const uint32_t count = r.u32();
        // Every entry takes more than one byte, so a count above the block size can only be
        // corrupt; rejecting it also keeps reserve from asking for a huge amount.
        if (!r.ok() || version != 1 || count > size) return ORR_E_RES_FORMAT;
        table.index_.reserve(count);
        table.block_.reserve(size / 4 + 2 * static_cast<size_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t weight = r.u32();
            const std::string code = r.bytes(r.u8());
            const std::u16string text = r.units(r.u8());
            if (!r.ok() || code.empty() || text.empty() || table.add(weight, code, text) != ORR_OK)
                return ORR_E_RES_FORMAT;
        }
        // Bytes left after the last entry make the block malformed.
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
            // A missing or non-numeric weight reads as 0.
            const uint32_t w = static_cast<uint32_t>(std::strtoul(weight.c_str(), nullptr, 10));
            if (table.add(w, code, utf8ToUtf16(word)) != ORR_OK) return ORR_E_RES_FORMAT;
        }
    }
    table.finish();
    out = std::move(table);
    return ORR_OK;
}

void CodeTable::finish() {
    block_.shrink_to_fit();
    index_.shrink_to_fit();
    // Stable, so entries with equal code and weight keep their input order.
    std::stable_sort(index_.begin(), index_.end(), [this](uint32_t a, uint32_t b) {
        if (codeAt(a) != codeAt(b)) return codeAt(a) < codeAt(b);
        return weightAt(a) > weightAt(b);
    });
}

std::vector<const CodeEntry*> CodeTable::lookup(const std::string& code, size_t prefixLimit,
                                                char wildcard) const {
    std::vector<uint32_t> exact, longer;
    auto collect = [&](uint32_t r) { (codeAt(r).size() == code.size() ? exact : longer).push_back(r); };
    if (code.empty()) return {};
    // A wildcard cannot be binary-searched in sorted order, so the whole index is scanned.
    if (wildcard != 0 && code.find(wildcard) != std::string::npos) {
        for (uint32_t r : index_) {
            if (matches(codeAt(r), code, wildcard)) collect(r);
        }
    } else {
        auto it = std::lower_bound(index_.begin(), index_.end(), code,
                                   [this](uint32_t r, const std::string& c) { return codeAt(r) < c; });
        // Walks from the first code not below the input while codes still start with it. Example:
        // for "ab" it collects "ab" and "abc", then stops at "ac".
        for (; it != index_.end() && codeAt(*it).substr(0, code.size()) == code; ++it) collect(*it);
    }
    auto heavier = [this](uint32_t a, uint32_t b) {
        if (weightAt(a) != weightAt(b)) return weightAt(a) > weightAt(b);
        return codeAt(a) < codeAt(b);
    };
    std::stable_sort(exact.begin(), exact.end(), heavier);
    std::stable_sort(longer.begin(), longer.end(), heavier);
    std::vector<uint32_t> picked;
    // Views compare by content, so a text reached through two codes is kept once, at its first and
    // heaviest place, with exact codes ahead of longer ones.
    std::set<std::u16string_view> seen;
    for (uint32_t r : exact) {
        if (seen.insert(textAt(r)).second) picked.push_back(r);
    }
    size_t added = 0;
    for (uint32_t r : longer) {
        // prefixLimit caps only the newly added longer-code words; exact matches are never capped.
        if (added >= prefixLimit) break;
        if (seen.insert(textAt(r)).second) {
            picked.push_back(r);
            ++added;
        }
    }
    // Reusing results_ is what makes pointers from an earlier lookup go stale.
    results_.clear();
    for (uint32_t r : picked) {
        const std::u16string_view text = textAt(r);
        const std::string_view c = codeAt(r);
        CodeEntry e;
        e.text = UnitsRef{text.data(), static_cast<uint32_t>(text.size())};
        e.codeData = c.data();
        e.codeSize = static_cast<uint16_t>(c.size());
        e.weight = weightAt(r);
        results_.push_back(e);
    }
    std::vector<const CodeEntry*> out;
    for (const CodeEntry& e : results_) out.push_back(&e);
    return out;
}

}  // namespace orrery
