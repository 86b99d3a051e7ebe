/*
 * Trims, copies, unquotes, replaces and case-folds byte and wide strings, and wraps the C library
 * comparisons. All trimming goes one way: trim_span scans a text once for its first and last kept
 * unit, then apply_span either shifts a C buffer down in place or takes a substring. The trim_str
 * overloads therefore differ only in unit type and in which units are trimmable. The set forms run
 * the single-character trim once per character of the set, in order. Case changes and the local
 * wide comparisons fold ASCII letters only.
 */
#include "sp_string.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace sp {

namespace {

// The kept part of a text: [begin, end). Both 0 when nothing is kept.
struct TrimSpan {
    // begin is the first kept unit and end is one past the last. For an empty or all-trimmable
    // text both stay 0, so the result is empty.
    size_t begin;
    size_t end;
};

bool is_control(char c) { return static_cast<unsigned char>(c) < 32; }
// Only the low 16 bits are tested, so a value such as 0x10005 also counts as a control.
bool is_control(wchar_t c) { return (static_cast<uint32_t>(c) & 0xFFFFu) < 32; }

// One scan: units before the first kept one form the leading run; the text ends
// after the last kept unit. A double-byte unit is two bytes when trim_gb is set.
TrimSpan trim_span(const char* p, size_t len, char trim_char, bool trim_gb) {
    TrimSpan span{0, 0};
    bool kept_seen = false;
    size_t i = 0;
    while (i < len) {
        size_t unit = 1;
        bool trimmable;
        // A double-byte unit needs the high bit on its first byte and a nonzero second byte within
        // len. It is trimmed only as the pair 0xA1 0xA1 and is otherwise kept whole, so its second
        // byte is never compared with trim_char.
        if (trim_gb && i + 1 < len && (p[i] & 0x80) && p[i + 1] != 0) {
            unit = 2;
            trimmable =
                static_cast<unsigned char>(p[i]) == 0xA1 && static_cast<unsigned char>(p[i + 1]) == 0xA1;
        } else {
            // Control bytes are trimmed whatever trim_char is. The unsigned cast keeps high-bit
            // bytes from counting as controls.
            trimmable = is_control(p[i]) || p[i] == trim_char;
        }
        // With trim_char ' ', two spaces, "ab", a space and a newline (length 6) keep units 2 and
        // 3, so the span is {2, 4}. Spaces inside, as in "a b", stay.
        if (!trimmable) {
            if (!kept_seen) span.begin = i;
            kept_seen = true;
            span.end = i + unit;
        }
        i += unit;
    }
    return span;
}

TrimSpan trim_span(const wchar_t* p, size_t len, wchar_t trim_char) {
    TrimSpan span{0, 0};
    bool kept_seen = false;
    for (size_t i = 0; i < len; ++i) {
        if (is_control(p[i]) || p[i] == trim_char) continue;
        if (!kept_seen) span.begin = i;
        kept_seen = true;
        span.end = i + 1;
    }
    return span;
}

template <typename C>
int apply_span(C* p, TrimSpan span) {
    size_t n = span.end - span.begin;
    if (span.begin > 0) std::memmove(p, p + span.begin, n * sizeof(C));
    p[n] = 0;
    return static_cast<int>(n);
}

template <typename S>
int apply_span(S& str, TrimSpan span) {
    str = str.substr(span.begin, span.end - span.begin);
    return static_cast<int>(str.size());
}

template <typename T, typename C, typename Trim>
int trim_by_set(T& text, const C* strim, Trim trim_one) {
    static const C space[] = {C(' '), C(0)};
    // A null set means a single space; an empty set trims nothing and returns 0. Each pass trims
    // only its own character, so order matters. The set " -" on "- a -" leaves " a ", because the
    // space pass runs while the dashes still sit at the ends.
    if (!strim) strim = space;
    int len = 0;
    for (const C* c = strim; *c; ++c) len = trim_one(text, *c);
    return len;
}

template <typename C>
C* dequote(C* str) {
    // Unchanged unless the first unit is a quote and the last is the same quote. The closing quote
    // is then overwritten with a terminator, and the result points one past the opening quote
    // inside the same buffer. A lone "'" gives an empty text.
    if (!str || !is_quote(str[0])) return str;
    size_t len = std::char_traits<C>::length(str);
    if (str[len - 1] != str[0]) return str;
    str[len - 1] = 0;
    return str + 1;
}

template <typename S, typename C>
S replace_all(const C* str, const C* src, const C* dst) {
    S out = str ? S(str) : S();
    if (!src || !*src) return out;  // nothing to look for; searching "" would never end
    S from(src);
    S to = dst ? S(dst) : S();
    size_t pos = 0;
    while ((pos = out.find(from, pos)) != S::npos) {
        out.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains src is not
        // matched again. Replacing "a" with "aa" in "aa" gives "aaaa", and the loop ends.
        pos += to.size();
    }
    return out;
}

template <typename S>
S& change_case(S& str, int from_a, int to_a) {
    for (auto& c : str) {
        // Only the 26 units from from_a change, so letters outside ASCII keep their case.
        if (c >= from_a && c < from_a + 26) c = static_cast<typename S::value_type>(c - from_a + to_a);
    }
    return str;
}

}  // namespace

// Checks only the first byte's high bit and that a second byte exists, not the second byte's
// value.
bool is_quanjiao(const char* p) { return p && (p[0] & 0x80) && p[1] != 0; }
bool is_quote(char c) { return c == '\'' || c == '"'; }
bool is_quote(wchar_t c) { return c == L'\'' || c == L'"'; }

int trim_str(char* pstr, char trim_char, bool trim_gb) {
    if (!pstr) return 0;
    return apply_span(pstr, trim_span(pstr, std::strlen(pstr), trim_char, trim_gb));
}

int trim_str(std::string& str, char trim_char, bool trim_gb) {
    return apply_span(str, trim_span(str.data(), str.size(), trim_char, trim_gb));
}

int trim_str(wchar_t* pstr, wchar_t trim_char) {
    if (!pstr) return 0;
    return apply_span(pstr, trim_span(pstr, std::wcslen(pstr), trim_char));
}

int trim_str(std::wstring& str, wchar_t trim_char) {
    return apply_span(str, trim_span(str.data(), str.size(), trim_char));
}

int trim_str(char* pstr, const char* strim, bool trim_gb) {
    return trim_by_set(pstr, strim, [trim_gb](char* p, char c) { return trim_str(p, c, trim_gb); });
}

int trim_str(std::string& str, const char* strim, bool trim_gb) {
    return trim_by_set(str, strim, [trim_gb](std::string& s, char c) { return trim_str(s, c, trim_gb); });
}

int trim_str(wchar_t* pstr, const wchar_t* strim) {
    return trim_by_set(pstr, strim, [](wchar_t* p, wchar_t c) { return trim_str(p, c); });
}

int trim_str(std::wstring& str, const wchar_t* strim) {
    return trim_by_set(str, strim, [](std::wstring& s, wchar_t c) { return trim_str(s, c); });
}

// Copies at most maxcnt - 1 units and always terminates: "hello" with maxcnt 4 gives "hel", and a
// null src gives "".
char* strsncpy(char* dst, const char* src, size_t maxcnt) {
    if (!dst || maxcnt == 0) return dst;
    // Copying a buffer onto itself only cuts a text that has no terminator within maxcnt units.
    if (dst == src) {
        if (::strnlen(dst, maxcnt) >= maxcnt) dst[maxcnt - 1] = 0;
        return dst;
    }
    size_t n = src ? ::strnlen(src, maxcnt - 1) : 0;
    if (n) std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

wchar_t* strsncpy(wchar_t* dst, const wchar_t* src, size_t maxcnt) {
    if (!dst || maxcnt == 0) return dst;
    if (dst == src) {
        if (::wcsnlen(dst, maxcnt) >= maxcnt) dst[maxcnt - 1] = 0;
        return dst;
    }
    size_t n = src ? ::wcsnlen(src, maxcnt - 1) : 0;
    if (n) std::wmemmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

char* dequote_str(char* str) { return dequote(str); }
wchar_t* dequote_str(wchar_t* str) { return dequote(str); }

std::string str_replace(const char* str, const char* src, const char* dst, bool trim) {
    std::string out = replace_all<std::string>(str, src, dst);
    if (trim) trim_str(out);
    return out;
}

std::wstring str_replace(const wchar_t* str, const wchar_t* src, const wchar_t* dst, bool trim) {
    std::wstring out = replace_all<std::wstring>(str, src, dst);
    if (trim) trim_str(out);
    return out;
}

std::string& strlwr(std::string& str) { return change_case(str, 'A', 'a'); }
std::wstring& strlwr(std::wstring& str) { return change_case(str, L'A', L'a'); }
std::string& strupr(std::string& str) { return change_case(str, 'a', 'A'); }
std::wstring& strupr(std::wstring& str) { return change_case(str, L'a', L'A'); }

const char* strchr(const char* str, int c) { return ::strchr(str, c); }
const wchar_t* strchr(const wchar_t* str, wchar_t c) { return ::wcschr(str, c); }
int strcmp(const char* s1, const char* s2) { return ::strcmp(s1, s2); }
int strcmp(const wchar_t* s1, const wchar_t* s2) { return ::wcscmp(s1, s2); }
int strcasecmp(const char* s1, const char* s2) { return ::strcasecmp(s1, s2); }
int strcasecmp(const wchar_t* s1, const wchar_t* s2) { return ::wcscasecmp(s1, s2); }
int strcasecmp(const std::string& s1, const std::string& s2) { return ::strcasecmp(s1.c_str(), s2.c_str()); }
int strcasecmp(const std::wstring& s1, const std::wstring& s2) {
    return ::wcscasecmp(s1.c_str(), s2.c_str());
}
int strncasecmp(const char* s1, const char* s2, size_t n) { return ::strncasecmp(s1, s2, n); }
int strncasecmp(const wchar_t* s1, const wchar_t* s2, size_t n) { return ::wcsncasecmp(s1, s2, n); }

int strncasecmp(const std::string& s1, const std::string& s2, size_t n) {
    return ::strncasecmp(s1.c_str(), s2.c_str(), n);
}

int strncasecmp(const std::wstring& s1, const std::wstring& s2, size_t n) {
    return ::wcsncasecmp(s1.c_str(), s2.c_str(), n);
}

// Folds ASCII letters only; any other value, 0xC9 for one, comes back unchanged.
unsigned int towlower(unsigned int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Returns the difference of the folded units at the first mismatch. Reaching s1's end with no
// mismatch means s2 ended there too, and 0 is returned.
int wcscasecmp(const wchar_t* s1, const wchar_t* s2) {
    for (;; ++s1, ++s2) {
        int d = static_cast<int>(towlower(static_cast<unsigned int>(*s1))) -
                static_cast<int>(towlower(static_cast<unsigned int>(*s2)));
        if (d != 0 || *s1 == 0) return d;
    }
}

// Compares at most maxcount units; a maxcount of 0 gives 0 without reading either text.
int wcsncasecmp(const wchar_t* s1, const wchar_t* s2, size_t maxcount) {
    for (size_t i = 0; i < maxcount; ++i) {
        int d = static_cast<int>(towlower(static_cast<unsigned int>(s1[i]))) -
                static_cast<int>(towlower(static_cast<unsigned int>(s2[i])));
        if (d != 0 || s1[i] == 0) return d;
    }
    return 0;
}

}  // namespace sp
