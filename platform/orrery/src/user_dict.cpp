#include "user_dict.h"

#include "byte_io.h"
#include "lexicon_format.h"
#include "orrery/orr_sdk.h"
#include "syllable_inventory.h"

namespace orrery {
namespace {

std::string joinPinyin(const std::vector<uint16_t>& ids) {
    std::string out;
    for (uint16_t id : ids) {
        if (!out.empty()) out += '\'';
        out += SyllableInventory::spelling(id);
    }
    return out;
}

}  // namespace

int UserDict::parse(const void* data, size_t size, UserDict& out) {
    UserDict dict;
    if (size == 0 || data == nullptr) {
        out = std::move(dict);
        return ORR_OK;
    }
    if (size < 20) return ORR_E_RES_FORMAT;
    ByteReader tail(static_cast<const uint8_t*>(data) + size - 4, 4);
    const uint32_t stored = tail.u32();
    if (checksum32(std::string(static_cast<const char*>(data), size - 4)) != stored) return ORR_E_RES_FORMAT;
    ByteReader r(data, size - 4);
    r.expectMagic("ORUD");
    const uint32_t version = r.u32();
    dict.clock_ = r.u32();
    const uint32_t count = r.u32();
    if (!r.ok() || version != 1 || count > kCapacity) return ORR_E_RES_FORMAT;
    std::vector<uint16_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        Use use;
        use.count = r.u32();
        use.lastUsed = r.u32();
        std::u16string text = r.units(r.u8());
        const std::string pinyin = r.bytes(r.u8());
        if (!r.ok() || text.empty() || !parsePinyin(pinyin, ids)) return ORR_E_RES_FORMAT;
        dict.entries_[{std::move(text), ids}] = use;
    }
    if (!r.atEnd()) return ORR_E_RES_FORMAT;
    // Built with the parse, off the thread that types where the loader can
    // manage that, rather than at the first key.
    dict.refreshLexicons();
    out = std::move(dict);
    return ORR_OK;
}

const std::string& UserDict::serialize() const {
    if (!serializedStale_) return serialized_;
    ByteWriter w;
    w.bytes("ORUD");
    w.u32(1);
    w.u32(clock_);
    w.u32(static_cast<uint32_t>(entries_.size()));
    for (const auto& kv : entries_) {
        const std::string pinyin = joinPinyin(kv.first.second);
        w.u32(kv.second.count);
        w.u32(kv.second.lastUsed);
        w.u8(static_cast<uint8_t>(kv.first.first.size()));
        w.units(kv.first.first);
        w.u8(static_cast<uint8_t>(pinyin.size()));
        w.bytes(pinyin);
    }
    std::string out = w.data();
    ByteWriter sum;
    sum.u32(checksum32(out));
    serialized_ = out + sum.data();
    serializedStale_ = false;
    return serialized_;
}

void UserDict::changed() {
    recentStale_ = true;
    serializedStale_ = true;
}

void UserDict::learn(const std::u16string& text, const std::vector<uint16_t>& syllables) {
    // The format keeps lengths in one byte; longer words are not worth learning.
    if (text.empty() || text.size() > 255 || syllables.empty() || joinPinyin(syllables).size() > 255) return;
    Key key{text, syllables};
    if (!entries_.count(key) && evictIfFull()) ++evictedSinceBuild_;
    Use& use = entries_[key];
    ++use.count;
    use.lastUsed = ++clock_;
    recentKeys_.insert(std::move(key));
    changed();
}

bool UserDict::remove(const std::u16string& text) {
    bool removed = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->first.first == text) {
            it = entries_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) {
        settledStale_ = true;
        changed();
    }
    return removed;
}

void UserDict::clear() {
    entries_.clear();
    settledStale_ = true;
    changed();
}

uint32_t UserDict::uses(const std::u16string& text, const std::vector<uint16_t>& syllables) const {
    auto it = entries_.find({text, syllables});
    return it == entries_.end() ? 0 : it->second.count;
}

// Drops the least used word, the oldest among equals.
bool UserDict::evictIfFull() {
    if (entries_.size() < kCapacity) return false;
    auto victim = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.count < victim->second.count ||
            (it->second.count == victim->second.count && it->second.lastUsed < victim->second.lastUsed)) {
            victim = it;
        }
    }
    recentKeys_.erase(victim->first);
    entries_.erase(victim);
    return true;
}

void UserDict::refreshLexicons() const {
    if (settledStale_ || recentKeys_.size() + evictedSinceBuild_ > kRecentLimit) {
        Lexicon lex;
        for (const auto& kv : entries_) lex.add(kv.first.first, kv.first.second, kv.second.count);
        lex.finish();
        settled_ = std::move(lex);
        recentKeys_.clear();
        evictedSinceBuild_ = 0;
        settledStale_ = false;
        recentStale_ = true;
    }
    if (recentStale_) {
        Lexicon lex;
        for (const Key& key : recentKeys_) {
            auto it = entries_.find(key);
            if (it != entries_.end()) lex.add(key.first, key.second, it->second.count);
        }
        lex.finish();
        recent_ = std::move(lex);
        recentStale_ = false;
    }
}

const Lexicon& UserDict::settledLexicon() const {
    refreshLexicons();
    return settled_;
}

const Lexicon& UserDict::recentLexicon() const {
    refreshLexicons();
    return recent_;
}

}  // namespace orrery
