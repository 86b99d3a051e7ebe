#include "userdict_words.h"

#include <cstddef>
#include <cstdint>

namespace {

const char kMagic[] = "ORUD";
const uint32_t kVersion = 1;
const size_t kHeadBytes = 16;  // magic, version, clock, word count
const size_t kSumBytes = 4;
const size_t kCountsBytes = 8;  // a word's uses and last use

uint32_t u32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// FNV-1a over the first `n` bytes, 32 bits, as the engine sums what it saves.
uint32_t sumOf(const std::string& bytes, size_t n) {
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < n; ++i) sum = (sum ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return sum;
}

// The word saved at `*at` (its text and reading) before `end`; `*at` then
// follows it. False when the bytes end inside it.
bool takeWord(const std::string& bytes, size_t end, size_t* at, std::string* word) {
    const size_t text = *at + kCountsBytes;
    if (text >= end) return false;
    const size_t reading = text + 1 + 2 * static_cast<size_t>(static_cast<unsigned char>(bytes[text]));
    if (reading >= end) return false;
    const size_t next = reading + 1 + static_cast<unsigned char>(bytes[reading]);
    if (next > end) return false;
    word->assign(bytes, text, next - text);
    *at = next;
    return true;
}

}  // namespace

bool readUserdictWords(const std::string& bytes, UserdictWords* words) {
    words->clear();
    if (bytes.size() < kHeadBytes + kSumBytes || bytes.compare(0, 4, kMagic) != 0) return false;
    const size_t end = bytes.size() - kSumBytes;
    if (sumOf(bytes, end) != u32At(bytes, end) || u32At(bytes, 4) != kVersion) return false;
    const uint32_t count = u32At(bytes, 12);
    size_t at = kHeadBytes;
    std::string word;
    uint32_t taken = 0;
    while (taken < count && takeWord(bytes, end, &at, &word)) {
        words->insert(word);
        ++taken;
    }
    // Every word read, and nothing after them.
    if (taken == count && at == end) return true;
    words->clear();
    return false;
}
