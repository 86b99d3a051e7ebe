// The one UTF-8 encoder: each length at its bounds.
#include <gtest/gtest.h>

#include <string>

#include "sp_convert.h"

namespace {

// One code point and the exact bytes expected for it, kept in a std::string so the single NUL byte
// of U+0000 counts as part of the expectation.
struct EncodeCase {
    char32_t cp;
    std::string bytes;
};

TEST(SpUtf8, EncodesEachLengthAtItsBounds) {
    const EncodeCase cases[] = {
        {0x00, std::string(1, '\0')},
        {0x41, "A"},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0x65E0, "\xe6\x97\xa0"},
        {0xD800, "\xed\xa0\x80"},  // a surrogate is the caller's to replace
        {0xFFFD, "\xef\xbf\xbd"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x1F600, "\xf0\x9f\x98\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const EncodeCase& c : cases) {
        // Prefilled with '#' so out[n] shows whether the encoder wrote anything past its n bytes,
        // e.g. a terminator after the three bytes of U+65E0.
        char out[5] = {'#', '#', '#', '#', '#'};
        const int n = sp::utf8_encode(c.cp, out);
        EXPECT_EQ(c.bytes, std::string(out, static_cast<size_t>(n))) << std::hex << c.cp;
        EXPECT_EQ('#', out[n]) << "no terminator written, " << std::hex << c.cp;

        // Starting from "x" checks that append_utf8 adds to the string rather than replacing it.
        std::string appended = "x";
        sp::append_utf8(appended, c.cp);
        EXPECT_EQ("x" + c.bytes, appended) << std::hex << c.cp;
    }
}

}  // namespace
