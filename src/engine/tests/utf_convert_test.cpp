// The UTF-16 <-> UTF-8 conversions at the engine boundary, BMP and beyond.
#include "utf_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length comes from the converter's return value, so each comparison covers exactly the bytes
// it reports, with no reliance on the terminator.
std::string bytesOf(const char* s, int n) { return std::string(s, static_cast<size_t>(n)); }

struct UnitCase {
    pyUInt16 unit;
    const char* utf8;
};

class OneUnit : public ::testing::TestWithParam<UnitCase> {};

TEST_P(OneUnit, EncodesAndTerminates) {
    // The buffer is pre-filled with 'x' so the check on out[n] passes only if the converter wrote
    // the terminating zero itself; eight bytes hold the longest three-byte result plus that zero.
    char out[8];
    memset(out, 'x', sizeof(out));
    const int n = ucs2utf8_1(GetParam().unit, out);
    EXPECT_EQ(GetParam().utf8, bytesOf(out, n));
    EXPECT_EQ('\0', out[n]);
}

// The rows sit on encoding boundaries: 0x7F is the last one-byte unit, 0x80 and 0x07FF bound the
// two-byte range, and 0xFFFF is the last three-byte unit. A lone high or low surrogate alike
// becomes EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Table, OneUnit,
    ::testing::Values(UnitCase{0x41, "A"}, UnitCase{0x7F, "\x7F"}, UnitCase{0x80, "\xC2\x80"},
                      UnitCase{0x07FF, "\xDF\xBF"}, UnitCase{0x4E2D, "\xE4\xB8\xAD"},
                      UnitCase{0xFFFF, "\xEF\xBF\xBF"},
                      UnitCase{0xD842, "\xEF\xBF\xBD"},  // half a pair alone: U+FFFD, never CESU-8
                      UnitCase{0xDFB7, "\xEF\xBF\xBD"}));

struct UnitsCase {
    std::vector<pyUInt16> units;  // zero added by the test
    const char* utf8;
};

class Units : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(Units, EncodePairsAsFourBytes) {
    std::vector<pyUInt16> z = GetParam().units;
    z.push_back(0);
    // Three bytes per unit plus one covers every case, since a pair takes two units but only four
    // bytes.
    std::vector<char> out(z.size() * 3 + 1);
    const int n = ucs2utf8s_1(z.data(), out.data());
    EXPECT_EQ(GetParam().utf8, bytesOf(out.data(), n));
    EXPECT_EQ('\0', out[static_cast<size_t>(n)]);
    EXPECT_EQ(GetParam().units.size(), wcslen(z.data()));
}

// For the pair D842 DFB7: (0x42 << 10) + 0x3B7 + 0x10000 = 0x20BB7, encoded as F0 A0 AE B7. A high
// half followed by anything else yields U+FFFD, and the following unit is still encoded.
INSTANTIATE_TEST_SUITE_P(
    Table, Units,
    ::testing::Values(UnitsCase{{}, ""}, UnitsCase{{0x4F60, 0x597D}, "你好"},
                      UnitsCase{{0xD842, 0xDFB7}, "\xF0\xA0\xAE\xB7"},  // U+20BB7
                      UnitsCase{{0xD842, 0xDFB7, 0x91CE}, "\xF0\xA0\xAE\xB7\xE9\x87\x8E"},
                      UnitsCase{{0xD842, 0x41},
                                "\xEF\xBF\xBD"
                                "A"},  // high half without its low half
                      UnitsCase{{0xDFB7, 0xD842}, "\xEF\xBF\xBD\xEF\xBF\xBD"}));  // halves in the wrong order

struct CharCase {
    const char* utf8;
    pyUInt16 unit;
    int consumed;
};

class OneChar : public ::testing::TestWithParam<CharCase> {};

TEST_P(OneChar, DecodesOneUnit) {
    pyUInt16 unit = 0;
    EXPECT_EQ(GetParam().consumed, utf8ucs2_1(GetParam().utf8, &unit));
    EXPECT_EQ(GetParam().unit, unit);
    // With a null output the converter only measures, and it must report the same byte count as a
    // real decode.
    EXPECT_EQ(GetParam().consumed, utf8ucs2_1(GetParam().utf8, nullptr)) << "measuring only";
}

// A truncated sequence consumes only its lead byte and yields that byte's value as the unit, not
// U+FFFD. An encoded surrogate, or a four-byte sequence that one unit cannot hold, consumes all of
// its bytes and gives U+FFFD.
INSTANTIATE_TEST_SUITE_P(Table, OneChar,
                         ::testing::Values(CharCase{"A", 0x41, 1}, CharCase{"\xC3\xA9", 0xE9, 2},
                                           CharCase{"\xE4\xB8\xAD", 0x4E2D, 3},
                                           CharCase{"\xF0", 0xF0, 1},  // a lone lead byte is its own unit
                                           CharCase{"\xC3"
                                                    "A",
                                                    0xC3, 1},                    // missing continuation byte
                                           CharCase{"\xED\xA0\x80", 0xFFFD, 3},  // an encoded surrogate
                                           CharCase{"\xF0\xA0\xAE\xB7", 0xFFFD,
                                                    4}));  // one unit cannot hold it

struct StringCase {
    std::string utf8;
    int capacity;
    std::vector<pyUInt16> units;
};

class Strings : public ::testing::TestWithParam<StringCase> {};

TEST_P(Strings, DecodeWithinCapacity) {
    // The four slots past capacity are filled with 0xEEEE so that a zero at out[n] must come from
    // the converter, and an overrun past capacity would show.
    std::vector<pyUInt16> out(static_cast<size_t>(GetParam().capacity) + 4, 0xEEEE);
    const int n = utf8ucs2s_1(GetParam().utf8.c_str(), out.data(), GetParam().capacity);
    // This is asserted rather than expected so the slice below never reads past what was written.
    ASSERT_EQ(static_cast<int>(GetParam().units.size()), n);
    EXPECT_EQ(GetParam().units, std::vector<pyUInt16>(out.begin(), out.begin() + n));
    EXPECT_EQ(0, out[static_cast<size_t>(n)]);
}

std::vector<pyUInt16> as(int n, pyUInt16 unit) { return std::vector<pyUInt16>(static_cast<size_t>(n), unit); }

std::vector<pyUInt16> plusPair(std::vector<pyUInt16> v) {
    v.push_back(0xD842);
    v.push_back(0xDFB7);
    return v;
}

// Decoding stops at a carriage return or a newline. The capacity counts the terminator, so 64
// allows 63 units. 61 letters plus a pair make 63 units and fit; 62 letters plus a pair would need
// 64, so the whole pair is dropped. Capacity 1 leaves room only for the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, Strings,
    ::testing::Values(StringCase{"ab\rcd", 64, {0x61, 0x62}}, StringCase{"ab\ncd", 64, {0x61, 0x62}},
                      StringCase{"\xC3\xA9", 64, {0xE9}}, StringCase{"\xF0", 64, {0xF0}},
                      StringCase{std::string(70, 'a'), 64, as(63, 0x61)},  // the 63-unit cut
                      StringCase{"\xF0\xA0\xAE\xB7", 64, {0xD842, 0xDFB7}},
                      StringCase{std::string(61, 'a') + "\xF0\xA0\xAE\xB7", 64, plusPair(as(61, 0x61))},
                      StringCase{std::string(62, 'a') + "\xF0\xA0\xAE\xB7", 64,
                                 as(62, 0x61)},  // never half a pair
                      StringCase{"\xED\xB0\x80x", 64, {0xFFFD, 0x78}}, StringCase{"abc", 1, {}}));

// Zero capacity leaves no room even for a terminator, so the unit must keep its value.
TEST(Utf, ZeroCapacityWritesNothing) {
    pyUInt16 unit = 0x1234;
    EXPECT_EQ(0, utf8ucs2s_1("abc", &unit, 0));
    EXPECT_EQ(0x1234, unit);
}

TEST(Utf, OutsideTheBmpRoundTrips) {
    const std::string text = "\xF0\xA0\xAE\xB7野家\xF0\x9F\x98\x80";  // U+20BB7, two BMP characters, U+1F600
    // The count is 2 + 1 + 1 + 2 = 6 units, since each character outside the BMP takes a pair; the
    // bytes must come back unchanged.
    const std::u16string units = utf8ToUtf16(text, 63);
    EXPECT_EQ(6u, units.size());
    EXPECT_EQ(text, utf16ToUtf8(units));
}

}  // namespace
