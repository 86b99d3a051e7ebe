// Trimming, bounded copy, quotes, replacement, case and wildcard matching.
#include "sp_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sp_wildcard.h"

namespace {

// Input, character to trim, whether full-width spaces go too, and expected output.
struct TrimCase {
    const char* in;
    char trim_char;
    bool trim_gb;
    const char* out;
};

// With ' ' both whitespace and control bytes such as 0x01 and 0x1f go from both ends. The
// full-width checks read the text in byte pairs, so "\xB0\xA1" stays whole even though its second
// byte matches the space's.
const TrimCase kTrimCases[] = {
    {"  hello \t", ' ', false, "hello"},
    {" \t \n ", ' ', false, ""},
    {"", ' ', false, ""},
    {"xxabxcxx", 'x', false, "abxc"},
    {"\x01\x1f"
     "a b",
     ' ', false, "a b"},
    // Full-width spaces go only with trim_gb; other double-byte characters stay,
    // also one whose second byte is 0xA1.
    {"\xA1\xA1"
     "ab\xA1\xA1",
     ' ', true, "ab"},
    {"\xA1\xA1"
     "ab\xA1\xA1",
     ' ', false,
     "\xA1\xA1"
     "ab\xA1\xA1"},
    {" \xB0\xA1\xA1\xA1 ", ' ', true, "\xB0\xA1"},
    {"\xA1\xA1\xB0\xA1", ' ', true, "\xB0\xA1"},
};

TEST(SpTrim, ByteBufferAndStringAgree) {
    for (const auto& c : kTrimCases) {
        char buf[64];
        std::strcpy(buf, c.in);
        // Both the buffer and string forms return the new length.
        int len = sp::trim_str(buf, c.trim_char, c.trim_gb);
        EXPECT_STREQ(c.out, buf) << "input [" << c.in << "]";
        EXPECT_EQ(static_cast<int>(std::strlen(c.out)), len);

        std::string s(c.in);
        EXPECT_EQ(len, sp::trim_str(s, c.trim_char, c.trim_gb));
        EXPECT_EQ(c.out, s);
    }
}

TEST(SpTrim, NullAndWide) {
    EXPECT_EQ(0, sp::trim_str(static_cast<char*>(nullptr)));
    EXPECT_EQ(0, sp::trim_str(static_cast<wchar_t*>(nullptr)));
    std::wstring w = L" \t\x3000 abc \n";
    // Wide trimming removes " \t" and " \n" but not U+3000: 5 characters remain.
    EXPECT_EQ(5, sp::trim_str(w));  // U+3000 is not a control unit in wide text
    EXPECT_EQ(L"\x3000 abc", w);
    // Only the low 16 bits are examined: 0x10001 reads as 1, a control unit, so it is trimmed.
    std::wstring ctl = std::wstring(1, static_cast<wchar_t>(0x10001)) + L"a";  // low 16 bits 1: control
    sp::trim_str(ctl);
    EXPECT_EQ(L"a", ctl);
}

TEST(SpTrim, SetForms) {
    struct Case {
        const char* in;
        const char* set;
        const char* out;
        int result;
    } cases[] = {
        {"-+ab+-", "-+", "ab", 2},  // one pass per character, in order
        {"-+ab+-", "+-", "+ab+", 4},  {"-+ab+-", "+", "-+ab+-", 6},
        {"  ab  ", nullptr, "ab", 2}, {"  ab  ", "", "  ab  ", 0},
    };
    for (const auto& c : cases) {
        std::string s(c.in);
        EXPECT_EQ(c.result, sp::trim_str(s, c.set)) << c.in << " / " << (c.set ? c.set : "null");
        EXPECT_EQ(c.out, s);
    }
    wchar_t w[] = L"*=ab=*";
    EXPECT_EQ(2, sp::trim_str(w, L"*="));
    EXPECT_STREQ(L"ab", w);
}

TEST(SpStrsncpy, BoundsAndSameBuffer) {
    char dst[8];
    std::memset(dst, 'Z', sizeof(dst));
    // At most maxcnt-1 bytes are copied and then terminated: 5 gives "abcd" and leaves dst[5]
    // untouched.
    sp::strsncpy(dst, "abcdefghij", 5);
    EXPECT_STREQ("abcd", dst);
    EXPECT_EQ('Z', dst[5]);  // nothing written past maxcnt

    // A null source yields an empty string; maxcnt 0 writes nothing at all.
    sp::strsncpy(dst, nullptr, 5);
    EXPECT_STREQ("", dst);

    std::strcpy(dst, "keep");
    sp::strsncpy(dst, "xyz", 0);
    EXPECT_STREQ("keep", dst);

    char same[] = "abcdef";
    // Source and destination may be the same buffer.
    sp::strsncpy(same, same, 4);
    EXPECT_STREQ("abc", same);
}

// Quotes are removed only as a matching pair at both ends; a mismatched pair stays. The buffer is
// returned, and null gives null.
TEST(SpDequote, Cases) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"abc\"", "abc"}, {"'a b'", "a b"}, {"\"abc'", "\"abc'"}, {"abc", "abc"}, {"\"\"", ""}, {"", ""},
    };
    for (const auto& c : cases) {
        char buf[16];
        std::strcpy(buf, c.in);
        EXPECT_STREQ(c.out, sp::dequote_str(buf)) << c.in;
    }
    EXPECT_EQ(nullptr, sp::dequote_str(static_cast<char*>(nullptr)));
}

struct ReplaceCase {
    const char* str;
    const char* src;
    const char* dst;
    bool trim;
    const char* out;
};

// Matches are replaced left to right without overlap, and inserted text is not searched again:
// "aaa" with a→aa gives six 'a'. An empty source changes nothing, but trim still applies.
const ReplaceCase kReplaceCases[] = {
    {"catcat dog", "cat", "c", false, "cc dog"},  // twice in a row, shorter text
    {"Ctrl++", "++", "+plus", false, "Ctrl+plus"},
    {"a++b++", "++", "+plus", false, "a+plusb+plus"},
    {"aaa", "a", "aa", false, "aaaaaa"},  // inserted text is not searched again
    {"aaaa", "aa", "b", false, "bb"},     // no overlap
    {"Ctrl+Alt+V", "Alt", "Shift", false, "Ctrl+Shift+V"},
    {" x y ", "y", "z", true, "x z"},
    {"abc", "", "X", false, "abc"},  // empty source: nothing to replace
    {" abc ", "", "X", true, "abc"},
    {"abc", "b", "", false, "ac"},
};

TEST(SpReplace, Cases) {
    for (const auto& c : kReplaceCases) {
        EXPECT_EQ(c.out, sp::str_replace(c.str, c.src, c.dst, c.trim)) << c.str << " " << c.src;
    }
    EXPECT_EQ(L"a+plusb", sp::str_replace(L"a++b", L"++", L"+plus", false));
    EXPECT_EQ(L"ab", sp::str_replace(L"ab", L"", L"x", false));
}

// Only ASCII letters change; the bytes \xC3\x89 and the wide U+00C9 stay as they are.
TEST(SpCase, AsciiOnly) {
    std::string s = "AbC-\xC3\x89z";
    EXPECT_EQ("abc-\xC3\x89z", sp::strlwr(s));
    EXPECT_EQ("ABC-\xC3\x89Z", sp::strupr(s));
    std::wstring w = L"AbC\x00C9";
    EXPECT_EQ(L"abc\x00C9", sp::strlwr(w));
    EXPECT_EQ(L"ABC\x00C9", sp::strupr(w));
    EXPECT_EQ(static_cast<unsigned>('a'), sp::towlower('A'));
    EXPECT_EQ(0xC9u, sp::towlower(0xC9u));
}

TEST(SpCompare, CaseInsensitive) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    } cases[] = {{L"Hello", L"hELLO", 0}, {L"abc", L"abd", -1}, {L"abcd", L"ABC", 1}, {L"", L"", 0}};
    // Only the sign is compared, because the size of a non-zero result is not fixed. A longer text
    // with an equal prefix compares greater.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sign, sign(sp::wcscasecmp(c.a, c.b)));
        EXPECT_EQ(c.sign, sign(sp::strcasecmp(c.a, c.b)));
    }
    EXPECT_EQ(0, sp::wcsncasecmp(L"abcX", L"ABCy", 3));
    EXPECT_NE(0, sp::wcsncasecmp(L"abcX", L"ABCy", 4));
    EXPECT_EQ(0, sp::strcasecmp(std::string("Key"), std::string("KEY")));
    // Only the first 5 characters are compared, so the differing last letter is ignored.
    EXPECT_EQ(0, sp::strncasecmp("Ctrl_L", "ctrl_r", 5));
    EXPECT_STREQ("+b", sp::strchr("a+b", '+'));
    EXPECT_GT(sp::strcmp("b", "a"), 0);
}

struct FindCase {
    const char* text;
    const char* find;
    int start;
    int pos;
};

// '?' matches any one character and the search begins at start. A negative start, or one past the
// end, gives -1. An empty pattern returns start itself.
const FindCase kFindCases[] = {
    {"hello world", "wor", 0, 6}, {"hello world", "w?r", 0, 6}, {"hello world", "o", 5, 7},
    {"hello", "xyz", 0, -1},      {"hello", "", 3, 3},          {"hello", "lo", -1, -1},
    {"hello", "hello!", 0, -1},   {"hello", "lo", 9, -1},       {"aaab", "a?b", 0, 1},
};

TEST(SpWildcard, SubstrInterrog) {
    for (const auto& c : kFindCases) {
        EXPECT_EQ(c.pos, sp::substr_interrog(c.text, c.find, c.start)) << c.text << " " << c.find;
    }
    EXPECT_EQ(-1, sp::substr_interrog(nullptr, "a", 0));
    EXPECT_EQ(-1, sp::substr_interrog("a", nullptr, 0));
}

struct MatchCase {
    const char* text;
    const char* pattern;
    bool match_case;
    bool result;
};

// strcmp_wildcard must match the whole text and retries '*' over later positions: "abcbc" matches
// "a*bc". A final '*' may be empty here ("" matches "*").
const MatchCase kWildcardCases[] = {
    {"readme.txt", "*.txt", true, true},
    {"readme.TXT", "*.txt", true, false},
    {"readme.TXT", "*.txt", false, true},
    {"abc", "a?c", true, true},
    {"abc", "a**c", true, true},
    {"abc", "", true, false},
    {"", "", true, true},
    {"", "*", true, true},
    {"abcbc", "a*bc", true, true},
    {"abcbd", "a*bc", true, false},
    {"log_1_x.txt", "log*x*", true, true},
    {"ab", "a*b*c", true, false},
    {"aXbYc", "a*b*c", true, true},
    {"abc", "abcd", true, false},
};

// Null text or pattern never matches.
TEST(SpWildcard, StrcmpWildcard) {
    for (const auto& c : kWildcardCases) {
        EXPECT_EQ(c.result, sp::strcmp_wildcard(c.text, c.pattern, c.match_case))
            << c.text << " ~ " << c.pattern;
    }
    EXPECT_FALSE(sp::strcmp_wildcard(nullptr, "*", true));
    EXPECT_FALSE(sp::strcmp_wildcard("a", nullptr, true));
}

// Unlike strcmp_wildcard, match_string is case-sensitive, needs a byte for a final '*', and takes
// only the first match after '*'.
TEST(SpWildcard, MatchString) {
    struct Case {
        const char* pattern;
        const char* text;
        bool result;
    } cases[] = {
        {"a?c", "abc", true}, {"a*", "abc", true},     {"a*", "a", false},  // a final "*" needs a byte
        {"*c", "abc", true},  {"a*c", "abcbc", false},                      // first "c" only, no retry
        {"A*", "abc", false}, {"abc", "abc", true},    {"ab", "abc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, sp::match_string(c.pattern, c.text)) << c.pattern << " ~ " << c.text;
        char pattern[16];
        std::strcpy(pattern, c.pattern);
        EXPECT_EQ(c.result, sp::match_string_i(pattern, c.text));
        EXPECT_STREQ(c.pattern, pattern);
    }
    EXPECT_FALSE(sp::match_string(nullptr, "a"));
}

}  // namespace
