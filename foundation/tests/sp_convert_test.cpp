// Byte/wide conversion, number and boolean parsing, version numbers.
#include "sp_convert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "sp_version.h"

namespace {

// Every conversion test runs under the C.UTF-8 locale so multibyte text is read as UTF-8. The
// ASSERT in SetUp ends the test if that locale is missing.
class SpConvert : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8")); }
};

// count reports how many units were produced: 4 wide characters from the 8 input bytes, and 8
// bytes on the way back. A null input gives an empty string.
TEST_F(SpConvert, RoundTripUtf8) {
    const char* text = "ab\xe4\xb8\xad\xe6\x96\x87";
    size_t count = 0;
    std::wstring wide = sp::char2wchar(text, &count);
    EXPECT_EQ(L"ab\x4e2d\x6587", wide);
    EXPECT_EQ(4u, count);
    EXPECT_EQ(text, sp::wchar2char(wide.c_str(), &count));
    EXPECT_EQ(8u, count);
    EXPECT_EQ(text, sp::tochar(sp::towchar(std::string(text))));
    EXPECT_EQ(L"x", sp::towchar(std::wstring(L"x")));
    EXPECT_EQ(L"", sp::char2wchar(nullptr));
}

TEST_F(SpConvert, InvalidTextFallsBackUnitByUnit) {
    // 0xFF is no UTF-8 lead byte: each byte becomes one unit, as a signed value.
    std::wstring wide = sp::char2wchar("a\xff");
    ASSERT_EQ(2u, wide.size());
    EXPECT_EQ(L'a', wide[0]);
    EXPECT_EQ(static_cast<wchar_t>(-1), wide[1]);

    // A lone surrogate cannot be encoded: each unit gives its low byte.
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD841), 0};
    EXPECT_EQ(std::string("a\x41"), sp::wchar2char(bad));

    // out is prefilled with 'x'. With a limit of 2, mbstowcs returns 2 and out[2] keeps its 'x',
    // so nothing was written past the limit.
    wchar_t out[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(2u, sp::mbstowcs(out,
                               "b\xfe"
                               "cd",
                               2));  // stops at count, no terminator room
    EXPECT_EQ(L'b', out[0]);
    EXPECT_EQ(L'x', out[2]);
}

// strtoi reads like base 0: "0x" is hex, a leading 0 is octal, leading blanks are skipped and
// trailing junk is ignored. No digits or a null pointer give 0. strtoui reaches 4000000000, beyond
// int.
TEST(SpNumbers, Parse) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"42", 42}, {"0x1f", 31}, {"010", 8}, {"-7", -7}, {" 12abc", 12}, {"abc", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, sp::strtoi(c.text)) << c.text;
    }
    EXPECT_EQ(0, sp::strtoi(static_cast<const char*>(nullptr)));
    EXPECT_EQ(31, sp::strtoi(L"0x1f"));
    EXPECT_EQ(4000000000u, sp::strtoui("4000000000"));
    EXPECT_DOUBLE_EQ(2.5, sp::strtod("2.5"));
    EXPECT_FLOAT_EQ(0.25f, sp::strtof(L"0.25"));
}

// "true" and "false" in any case decide on their own. The exact text "0" is false whatever the
// default. "00", words like "yes", the empty string and a null pointer all fall back to the
// default.
TEST(SpNumbers, StrToBool) {
    struct Case {
        const char* text;
        bool def;
        bool value;
    } cases[] = {
        {"TRUE", false, true}, {"True", false, true}, {"false", true, false}, {"FaLsE", true, false},
        {"0", true, false},    {"00", true, true},    {"00", false, false},   {"0x10", false, true},
        {"5", false, true},    {"yes", true, true},   {"yes", false, false},  {"", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, sp::strtobool(c.text, c.def)) << c.text << " def " << c.def;
    }
    EXPECT_TRUE(sp::strtobool(static_cast<const char*>(nullptr), true));
    EXPECT_TRUE(sp::strtobool(L"tRUE", false));
    EXPECT_FALSE(sp::strtobool(L"0", true));
}

TEST(SpVersion, StrToVerAndBack) {
    struct Case {
        const char* text;
        unsigned ver;
        unsigned build;
        const char* back;
    } cases[] = {
        {"1.2.3.4", 0x01020003u, 4u, "1.2.3.4"},
        {"1.2", 0x01020000u, 0u, "1.2.0.0"},
        {" 2 . 0x10 . 010 ", 0x02100008u, 0u, "2.16.8.0"},
        {"257.1.65537.9", 0x01010001u, 9u, "1.1.1.9"},  // fields keep their low bits
        {"", 0u, 0u, "0.0.0.0"},
    };
    for (const auto& c : cases) {
        unsigned ver = 99, build = 99;
        EXPECT_EQ(0, sp::str2ver(c.text, ver, build));
        EXPECT_EQ(c.ver, ver) << c.text;
        EXPECT_EQ(c.build, build) << c.text;
        EXPECT_EQ(c.back, sp::ver2str(ver, build));
    }
}

TEST(SpVersion, Compare) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"1.10", "1.9", 1},    {"1.9", "1.10", -1},       {"1.2.3.4", "1.2.3.4", 0},
        {"1.2", "1.2.0.0", 0}, {"1.08", "1.0", 0},  // "08" reads as octal 0 up to the 8
        {"2,1", "2.3", -2},    {"1.2.3.5", "1.2.3.1", 4}, {"3", "1.9", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, sp::version_compare(c.a, c.b)) << c.a << " vs " << c.b;
    }
    const char* same = "1.0";
    EXPECT_EQ(0, sp::version_compare(same, same));
    EXPECT_EQ(-1, sp::version_compare(nullptr, "1"));
    EXPECT_EQ(1, sp::version_compare("1", nullptr));
}

}  // namespace
