/*
 * Reads a dictionary from bytes: binary when they start with the "OLIT" magic, the tab-separated
 * text form otherwise. Parsing fills a fresh Lexicon that replaces the caller's only after parsing
 * succeeds and finish() has run. Entries naming an unknown syllable are counted as skipped, while
 * structural errors fail the whole load.
 */
#include "lexicon_format.h"

#include <cstring>
#include <sstream>

#include "byte_io.h"
#include "lexicon.h"
#include "orrery/orr_sdk.h"
#include "syllable_inventory.h"
#include "text_codec.h"

namespace orrery {
namespace {

// Caps the declared entry count before any entry is read.
constexpr uint32_t kMaxEntries = 20000000;

int parseBinary(const void* data, size_t size, Lexicon& out, size_t& skipped) {
    ByteReader r(data, size);
    r.expectMagic("OLIT");
    const uint32_t version = r.u32();
    const uint32_t count = r.u32();
    if (!r.ok() || version != 1 || count > kMaxEntries) return ORR_E_RES_FORMAT;
    std::vector<uint16_t> ids;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t weight = r.u32();
        std::u16string text = r.units(r.u8());
        const std::string pinyin = r.bytes(r.u8());
        // A read error mid-entry stops the loop before a partial entry is added.
        if (!r.ok()) break;
        if (text.empty() || !parsePinyin(pinyin, ids)) {
            ++skipped;
            continue;
        }
        out.add(std::move(text), ids, weight);
    }
    // Bytes left after the declared entries fail the load too.
    return r.ok() && r.atEnd() ? ORR_OK : ORR_E_RES_FORMAT;
}

int parseText(const void* data, size_t size, Lexicon& out, size_t& skipped) {
    std::istringstream in(std::string(static_cast<const char*>(data), size));
    std::string line;
    std::vector<uint16_t> ids;
    while (std::getline(in, line)) {
        // Lines ending in CR LF are accepted.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string word, pinyin, weight;
        std::getline(fields, word, '\t');
        std::getline(fields, pinyin, '\t');
        std::getline(fields, weight, '\t');
        // A line without a word or pinyin field fails the whole file, unlike an unknown syllable,
        // which only skips the line.
        if (word.empty() || pinyin.empty()) return ORR_E_RES_FORMAT;
        if (!parsePinyin(pinyin, ids)) {
            ++skipped;
            continue;
        }
        unsigned long w = 0;
        if (!weight.empty()) {
            char* end = nullptr;
            w = std::strtoul(weight.c_str(), &end, 10);
            // A weight such as "12x" fails the file; values beyond 32 bits are clamped to
            // 0xFFFFFFFF.
            if (*end != '\0') return ORR_E_RES_FORMAT;
        }
        out.add(utf8ToUtf16(word), ids, static_cast<uint32_t>(w > 0xFFFFFFFFul ? 0xFFFFFFFFul : w));
    }
    return ORR_OK;
}

}  // namespace

// Apostrophes and spaces separate syllables. Repeated separators leave empty syllables that
// flush() ignores, so "ni''hao" yields two ids. Input that is empty or holds only separators
// returns false.
bool parsePinyin(const std::string& pinyin, std::vector<uint16_t>& ids) {
    ids.clear();
    std::string syllable;
    auto flush = [&]() {
        if (syllable.empty()) return true;
        const int id = SyllableInventory::idOf(syllable);
        syllable.clear();
        if (id < 0) return false;
        ids.push_back(static_cast<uint16_t>(id));
        return true;
    };
    for (char c : pinyin) {
        if (c == '\'' || c == ' ') {
            if (!flush()) return false;
        } else {
            syllable += c;
        }
    }
    return flush() && !ids.empty();
}

int parseLexicon(const void* data, size_t size, Lexicon& out, size_t* skipped) {
    size_t skip = 0;
    Lexicon lex;
    int rc = ORR_OK;
    if (size >= 4 && std::memcmp(data, "OLIT", 4) == 0)
        rc = parseBinary(data, size, lex, skip);
    else
        rc = parseText(data, size, lex, skip);
    // On failure `out` keeps its old contents and `skipped` is not written.
    if (rc != ORR_OK) return rc;
    lex.finish();
    out = std::move(lex);
    if (skipped) *skipped = skip;
    return ORR_OK;
}

}  // namespace orrery
