/*
 * Wraps the C library's multibyte and wide conversions so that text the current locale rejects is
 * still carried over unit by unit. It builds whole std::string and std::wstring results on buffers
 * sized from the input, and it encodes code points as UTF-8. The number and boolean readers turn a
 * null pointer into zero or the caller's default instead of passing it to the C library.
 */
#include "sp_convert.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "sp_string.h"

namespace sp {

namespace {

constexpr size_t kNoLimit = SIZE_MAX;

// Fallback shared by both directions. When out is given it copies units until a zero unit or until
// count, writes a terminator only if room remains, and returns the number of units copied, not
// counting the terminator. With in "ab" and count 2, both units are copied, i is 2 and no
// terminator is written, as the C functions do.
template <typename To, typename From, typename Unit>
size_t copy_units(To* out, const From* in, size_t count, Unit unit) {
    // A null out only counts, so only the terminator ends the walk.
    size_t limit = out ? count : kNoLimit;
    size_t i = 0;
    for (; i < limit && in[i]; ++i) {
        if (out) out[i] = unit(in[i]);
    }
    if (out && i < count) out[i] = 0;
    return i;
}

}  // namespace

size_t mbstowcs(wchar_t* out, const char* in, size_t count) {
    if (!in) return 0;
    size_t n = ::mbstowcs(out, in, count);
    // (size_t)-1 is how the C library reports a sequence that is invalid in the current locale;
    // only then is the raw copy used.
    if (n != static_cast<size_t>(-1)) return n;
    // Going through signed char turns byte 0xE9 into the value -23 before widening, not 233.
    return copy_units(out, in, count,
                      [](char c) { return static_cast<wchar_t>(static_cast<signed char>(c)); });
}

size_t wcstombs(char* out, const wchar_t* in, size_t count) {
    if (!in) return 0;
    size_t n = ::wcstombs(out, in, count);
    if (n != static_cast<size_t>(-1)) return n;
    // Only the low byte is kept: the wide unit 0x20AC becomes the byte 0xAC.
    return copy_units(out, in, count, [](wchar_t c) { return static_cast<char>(c & 0xFF); });
}

std::wstring char2wchar(const char* str, size_t* cvt_chrs) {
    std::wstring out;
    size_t n = 0;
    if (str) {
        // A multibyte text never gives more wide units than it has bytes.
        size_t len = std::strlen(str);
        // Room for len + 1 units lets mbstowcs write the terminator, since that count is passed
        // on; resize then drops the terminator and any spare units.
        out.assign(len + 1, L'\0');
        n = sp::mbstowcs(&out[0], str, len + 1);
        out.resize(n);
    }
    if (cvt_chrs) *cvt_chrs = n;
    return out;
}

std::string wchar2char(const wchar_t* wstr, size_t* cvt_chrs) {
    std::string out;
    size_t n = 0;
    if (wstr) {
        // MB_CUR_MAX is the longest character in the current locale, raised to at least 4; three
        // wide units get a 13-byte buffer.
        size_t per_unit = MB_CUR_MAX > 4 ? MB_CUR_MAX : 4;
        size_t cap = std::wcslen(wstr) * per_unit + 1;
        out.assign(cap, '\0');
        n = sp::wcstombs(&out[0], wstr, cap);
        out.resize(n);
    }
    if (cvt_chrs) *cvt_chrs = n;
    return out;
}

std::string tochar(const std::string& str) { return str; }
std::string tochar(const std::wstring& str) { return wchar2char(str.c_str()); }
std::wstring towchar(const std::string& str) { return char2wchar(str.c_str()); }
std::wstring towchar(const std::wstring& str) { return str; }

// Picks the byte count from the code point's range. 0xE9 gives 0xC3 0xA9, 0x20AC gives 0xE2 0x82
// 0xAC, and anything from 0x10000 up takes four bytes.
int utf8_encode(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Four bytes cover every length utf8_encode writes, and only the count it returns is appended.
void append_utf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(utf8_encode(cp, bytes)));
}

int strtoi(const char* str) { return str ? static_cast<int>(::strtol(str, nullptr, 0)) : 0; }
int strtoi(const wchar_t* str) { return str ? static_cast<int>(::wcstol(str, nullptr, 0)) : 0; }
unsigned int strtoui(const char* str) {
    return str ? static_cast<unsigned int>(::strtoul(str, nullptr, 0)) : 0;
}
unsigned int strtoui(const wchar_t* str) {
    return str ? static_cast<unsigned int>(::wcstoul(str, nullptr, 0)) : 0;
}
double strtod(const char* str) { return str ? ::strtod(str, nullptr) : 0.0; }
double strtod(const wchar_t* str) { return str ? ::wcstod(str, nullptr) : 0.0; }
float strtof(const char* str) { return static_cast<float>(sp::strtod(str)); }
float strtof(const wchar_t* str) { return static_cast<float>(sp::strtod(str)); }

// Order matters: the words are checked before strtol, and only the exact text "0" is false. So
// "00" or "no" reads as zero from strtol and falls back to def, while "2" or " 7" is true.
bool strtobool(const char* str, bool def) {
    if (!str) return def;
    if (::strcasecmp(str, "true") == 0) return true;
    if (::strcasecmp(str, "false") == 0 || ::strcmp(str, "0") == 0) return false;
    return ::strtol(str, nullptr, 0) != 0 ? true : def;
}

bool strtobool(const wchar_t* str, bool def) {
    if (!str) return def;
    if (sp::wcscasecmp(str, L"true") == 0) return true;
    if (sp::wcscasecmp(str, L"false") == 0 || ::wcscmp(str, L"0") == 0) return false;
    return ::wcstol(str, nullptr, 0) != 0 ? true : def;
}

}  // namespace sp
