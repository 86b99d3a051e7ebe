// Splitting with separator sets, quotes and double-byte text; attribute/value parsing.
#include "sp_split.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "sp_string.h"

namespace {

// name becomes the test name; the five flags are passed to split_str in this order.
struct SplitCase {
    const char* name;
    const char* text;
    const char* spliter;
    bool trim, ignore_blank, supp_quote, trim_quote, supp_quanjiao;
    sp::str_arr pieces;
};

// Adjacent or trailing separators give empty pieces unless ignore_blank is set, while empty text
// gives no piece at all. spliter is a set: any one of its characters splits. Quotes protect
// separators only with supp_quote, and trim_quote strips them only together with supp_quote. With
// supp_quanjiao the lead byte 0xB0 claims the following ',' as its second byte.
const SplitCase kSplitCases[] = {
    {"adjacent", "a,,b", ",", false, false, false, false, false, {"a", "", "b"}},
    {"adjacent_ignored", "a,,b", ",", false, true, false, false, false, {"a", "b"}},
    {"trailing", "a,b,", ",", false, false, false, false, false, {"a", "b", ""}},
    {"empty_text", "", ",", true, false, false, false, false, {}},
    {"trimmed", " a , b ", ",", true, false, false, false, false, {"a", "b"}},
    {"untrimmed", " a , b ", ",", false, false, false, false, false, {" a ", " b "}},
    {"blank_trimmed_then_dropped", "a, ,b", ",", false, true, false, false, false, {"a", "b"}},
    {"set", "2024-01/02 03:04", "/:- ", true, false, false, true, false, {"2024", "01", "02", "03", "04"}},
    {"quote_keeps_comma", "'a,b',c", ",", false, false, true, false, false, {"'a,b'", "c"}},
    {"quote_mid_piece", "x='a,b',c", ",", false, false, true, false, false, {"x='a,b'", "c"}},
    {"trim_quote", "\"a,b\",c", ",", false, false, true, true, false, {"a,b", "c"}},
    {"unclosed_quote", "\"a,b", ",", false, false, true, true, false, {"a,b"}},
    // A quote closed before the piece ends: the last character stays.
    {"closed_quote_then_text", "'a'b,c", ",", false, false, true, true, false, {"a'b", "c"}},
    {"trim_quote_needs_supp_quote", "'a',b", ",", false, false, false, true, false, {"'a'", "b"}},
    {"other_quote_inside", "\"it's,ok\",x", ",", false, false, true, true, false, {"it's,ok", "x"}},
    // 0xB0 0x2C is one double-byte character: its second byte is no separator.
    {"quanjiao", "\xB0,x,y", ",", false, false, false, false, true, {"\xB0,x", "y"}},
    {"no_quanjiao", "\xB0,x,y", ",", false, false, false, false, false, {"\xB0", "x", "y"}},
    {"hotkey", "Ctrl + Shift + a", "+", true, false, false, true, false, {"Ctrl", "Shift", "a"}},
};

class SpSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SpSplit, Pieces) {
    const SplitCase& c = GetParam();
    sp::str_arr out;
    // split_str returns 0 for every case here.
    EXPECT_EQ(0, sp::split_str(c.text, out, c.spliter, c.trim, c.ignore_blank, c.supp_quote, c.trim_quote,
                               c.supp_quanjiao));
    EXPECT_EQ(c.pieces, out);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpSplit, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& i) {
                             return std::string(i.param.name);
                         });

// Pieces are appended after what the array holds; empty text adds nothing.
TEST(SpSplitMore, AppendsToExistingPieces) {
    sp::str_arr out = {"old"};
    sp::split_str("", out, ",", true, false, false, false, false);
    sp::split_str("n", out, ",", true, false, false, false, false);
    EXPECT_EQ((sp::str_arr{"old", "n"}), out);
}

// A narrow piece is cut to 399 bytes and a wide one to 1023 characters. Splitting still resumes at
// the next separator, so "y" survives.
TEST(SpSplitMore, LongPiecesAreCut) {
    std::string text = std::string(500, 'x') + ",y";
    sp::str_arr out;
    sp::split_str(text.c_str(), out, ",", false, false, false, false, false);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(std::string(399, 'x'), out[0]);
    EXPECT_EQ("y", out[1]);

    std::wstring wide = std::wstring(2000, L'w') + L";z";
    sp::wstr_arr wout;
    sp::split_str(wide.c_str(), wout, L";", false, false, false, false);
    ASSERT_EQ(2u, wout.size());
    EXPECT_EQ(std::wstring(1023, L'w'), wout[0]);
}

TEST(SpSplitMore, HotkeyTextAfterPlusReplacement) {
    // "Ctrl+Shift++" becomes "Ctrl+Shift+plus", so the "+" key survives the split on "+" as
    // "plus".
    std::string text = sp::str_replace("Ctrl+Shift++", "++", "+plus", false);
    sp::str_arr keys;
    sp::split_str(text.c_str(), keys, "+", true, false, false, true, false);
    EXPECT_EQ((sp::str_arr{"Ctrl", "Shift", "plus"}), keys);
}

TEST(SpSplitMore, WideAndMixedForms) {
    // The mixed forms convert between bytes and wide text by the current locale, so a UTF-8 locale
    // is set first. The byte string is the UTF-8 form of the same character as the wide side.
    std::setlocale(LC_ALL, "C.UTF-8");
    sp::wstr_arr wide;
    sp::split_str(L"\x4e2d, \x6587", wide, L",", true, false, false, false);
    EXPECT_EQ((sp::wstr_arr{L"\x4e2d", L"\x6587"}), wide);

    sp::wstr_arr from_bytes;
    sp::split_str("\xe4\xb8\xad|b", from_bytes, L"|", true, false, false, false);
    EXPECT_EQ((sp::wstr_arr{L"\x4e2d", L"b"}), from_bytes);

    sp::str_arr from_wide;
    sp::split_str(L"\x4e2d|b", from_wide, "|", true, false, false, false);
    EXPECT_EQ((sp::str_arr{"\xe4\xb8\xad", "b"}), from_wide);
}

// Text to split once, the separator set, whether to trim, and the expected attribute and value.
struct AttrCase {
    const char* text;
    const char* split;
    bool trim;
    const char* attr;
    const char* val;
};

// Only the first separator splits. With trim, spaces and surrounding quotes go; without it both
// stay. No separator gives an empty value, and a leading separator gives an empty attribute.
const AttrCase kAttrCases[] = {
    {" key = 'a value' ", "=", true, "key", "a value"},
    {"key=a=b", "=", true, "key", "a=b"},  // later separators stay in the value
    {"key: v", ":=", true, "key", "v"},
    {" key = 'v' ", "=", false, " key ", " 'v' "},
    {"flag", "=", true, "flag", ""},
    {"=v", "=", true, "", "v"},
};

TEST(SpAttr, AttribAndValue) {
    for (const auto& c : kAttrCases) {
        std::string attr = "stale", val = "stale";
        EXPECT_EQ(0, sp::get_attrib_and_value(c.text, attr, val, c.split, c.trim));
        EXPECT_EQ(c.attr, attr) << c.text;
        EXPECT_EQ(c.val, val) << c.text;
    }
    std::wstring wattr, wval;
    sp::get_attrib_and_value(L"k = \"w\"", wattr, wval, L"=", true);
    EXPECT_EQ(L"k", wattr);
    EXPECT_EQ(L"w", wval);
}

TEST(SpAttr, OverLongPartsAreCut) {
    std::string text = std::string(1000, 'a') + "=" + std::string(1000, 'b');
    std::string attr, val;
    sp::get_attrib_and_value(text.c_str(), attr, val, "=", true);
    // Trimmed parts are cut to 399 bytes, as split pieces are.
    EXPECT_EQ(std::string(399, 'a'), attr);
    EXPECT_EQ(std::string(399, 'b'), val);
    sp::get_attrib_and_value(text.c_str(), attr, val, "=", false);
    EXPECT_EQ(std::string(1000, 'b'), val);  // untrimmed values are taken whole
}

TEST(SpAttr, AttrValsMapAndList) {
    const char* text = "a=1; b = 'x;y' ;a=2;; c";
    sp::str_map map = {{"old", "gone"}};
    // The map form drops what the map held. For the repeated key "a" it keeps the first value, 1.
    // Empty items from ";;" are skipped, and a quoted value keeps its ';'.
    EXPECT_EQ(0, sp::str_to_attr_vals(text, map, false, true, ";", "="));
    EXPECT_EQ((sp::str_map{{"a", "1"}, {"b", "x;y"}, {"c", ""}}), map);

    sp::str_pair_arr list;
    // The list form keeps every pair in text order, duplicates included.
    sp::str_to_attr_vals(text, list, true, true, ";", "=");
    sp::str_pair_arr expected = {{"a", "1"}, {"b", "x;y"}, {"a", "2"}, {"c", ""}};
    EXPECT_EQ(expected, list);
}

}  // namespace
