/*
 * Converts text between zero-terminated UTF-16 code units and UTF-8. decodeOne turns one UTF-8
 * sequence into a code point for utf8ucs2_1 and utf8ucs2s_1. In the other direction, encodeOne
 * hands a code point to sp::utf8_encode and adds a terminating zero. The std::string wrappers size
 * their buffers first, then call the unit-level functions. A lone surrogate becomes U+FFFD in both
 * directions.
 */
#include "utf_convert.h"

#include <cstdint>
#include <vector>

#include "sp_convert.h"

namespace {

const uint32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
bool isSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one character; returns the bytes consumed. Overlong forms are
// accepted as they always were; anything that is not a complete sequence is
// the first byte's own value.
int decodeOne(const unsigned char* s, uint32_t* cp) {
    const unsigned char b0 = s[0];
    if (b0 >= 0xC0 && b0 <= 0xDF && isContinuation(s[1])) {
        *cp = ((b0 & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && isContinuation(s[1]) && isContinuation(s[2])) {
        *cp = ((b0 & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
        // An encoded surrogate such as ED A0 80 decodes to 0xD800 and is replaced, but all three
        // bytes are still consumed.
        if (isSurrogate(*cp)) *cp = kReplacement;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && isContinuation(s[1]) && isContinuation(s[2]) && isContinuation(s[3])) {
        const uint32_t v =
            ((b0 & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
        // A four-byte form outside U+10000..U+10FFFF falls through, so only its first byte is
        // consumed and its value becomes the unit.
        if (v >= 0x10000 && v <= 0x10FFFF) {
            *cp = v;
            return 4;
        }
    }
    *cp = b0;
    return 1;
}

// Zero-terminated, as the engine's buffers are.
int encodeOne(uint32_t cp, char* out) {
    const int n = sp::utf8_encode(cp, out);
    // Each call writes its zero just past its bytes, and the next call writes over it, so only the
    // last zero remains.
    out[n] = '\0';
    return n;
}

}  // namespace

size_t wcslen(const pyUInt16* units) {
    size_t n = 0;
    if (!units) return 0;
    while (units[n] != 0) ++n;
    return n;
}

int ucs2utf8_1(pyUInt16 unit, char* out) { return encodeOne(isSurrogate(unit) ? kReplacement : unit, out); }

int ucs2utf8s_1(const pyUInt16* units, char* out) {
    int written = 0;
    out[0] = '\0';
    if (!units) return 0;
    for (size_t i = 0; units[i] != 0; ++i) {
        uint32_t cp = units[i];
        // If the next unit is the terminating zero, this test fails and the high surrogate becomes
        // U+FFFD, so the loop never reads past the zero.
        if (isHighSurrogate(cp) && isLowSurrogate(units[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
            // encoded as four bytes.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (isSurrogate(cp)) {
            cp = kReplacement;
        }
        written += encodeOne(cp, out + written);
    }
    return written;
}

int utf8ucs2_1(const char* bytes, pyUInt16* out) {
    uint32_t cp = 0;
    const int used = decodeOne(reinterpret_cast<const unsigned char*>(bytes), &cp);
    // A supplementary character still consumes all four of its bytes.
    if (out) *out = static_cast<pyUInt16>(cp > 0xFFFF ? kReplacement : cp);
    return used;
}

int utf8ucs2s_1(const char* bytes, pyUInt16* out, int capacity) {
    if (!out || capacity < 1) return 0;
    int n = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes ? bytes : "");
    while (*s != 0 && *s != '\r' && *s != '\n' && n < capacity - 1) {
        uint32_t cp = 0;
        const int used = decodeOne(s, &cp);
        if (cp > 0xFFFF) {
            // With capacity 4 there is room for 3 units, so at n = 2 a pair (2 + 2 > 3) is dropped
            // and the loop stops.
            if (n + 2 > capacity - 1) break;  // never half a pair
            cp -= 0x10000;
            out[n++] = static_cast<pyUInt16>(0xD800 + (cp >> 10));
            out[n++] = static_cast<pyUInt16>(0xDC00 + (cp & 0x3FF));
        } else {
            out[n++] = static_cast<pyUInt16>(cp);
        }
        s += used;
    }
    out[n] = 0;
    return n;
}

std::string utf16ToUtf8(const pyUInt16* units) {
    // A single unit takes at most 3 bytes and a pair takes 4, so 3 bytes per unit plus the zero is
    // always enough.
    std::vector<char> buf(wcslen(units) * 3 + 1);
    const int n = ucs2utf8s_1(units, buf.data());
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string utf16ToUtf8(const std::u16string& units) {
    std::vector<pyUInt16> z(units.begin(), units.end());
    z.push_back(0);
    return utf16ToUtf8(z.data());
}

std::u16string utf8ToUtf16(const std::string& text, int maxUnits) {
    if (maxUnits < 0) maxUnits = 0;
    // One extra slot holds the zero, so capacity - 1 equals maxUnits.
    std::vector<pyUInt16> buf(static_cast<size_t>(maxUnits) + 1);
    const int n = utf8ucs2s_1(text.c_str(), buf.data(), maxUnits + 1);
    return std::u16string(buf.begin(), buf.begin() + n);
}
