// The custom-phrase list both ways: file image (UTF-16LE with BOM) <-> JSON lexicon.
#include "custom_phrase_convert.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using nimbo::PhraseImport;

// The file image of `text`: FF FE, then each unit little-endian.
std::string image(const std::u16string& text) {
    // The byte order mark always comes first, so even an empty text yields a two-byte image, which
    // is what the EmptyLexicon and EmptyFile cases expect.
    std::string out("\xFF\xFE", 2);
    for (char16_t u : text) {
        // Low byte first: u'你' (0x4F60) becomes 60 4F, and each half of a surrogate pair is
        // written as its own unit.
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

struct FromJsonCase {
    const char* name;
    std::string json;
    // `text` is compared only when this is Converted; for the other outcomes the output must keep
    // its marker value.
    PhraseImport result;
    std::u16string text;  // the file's text when converted
};

void PrintTo(const FromJsonCase& c, std::ostream* os) { *os << c.name; }

class PhrasesFromJson : public ::testing::TestWithParam<FromJsonCase> {};

TEST_P(PhrasesFromJson, Converts) {
    const FromJsonCase& c = GetParam();
    // The marker value shows that a refused or non-JSON input never writes to the output string.
    std::string out = "untouched";
    EXPECT_EQ(nimbo::customPhrasesFromJson(c.json, &out), c.result);
    if (c.result == PhraseImport::Converted) {
        EXPECT_EQ(out, image(c.text));
    } else {
        EXPECT_EQ(out, "untouched");
    }
}

// An unclosed prefix: each case appends the lexicon value and the closing brace.
const char kV[] = R"({"version": "1.0", "lexicon": )";

// Only a version given as the string "1.0" is accepted. A missing, string or empty-object lexicon
// gives an empty file, but a non-empty object is refused. Missing or null "i" and "o" become empty
// and "p" becomes 0. true becomes "true" or 1, and 2.9 is cut to 2. A text "p", a "p" of
// 4294967296, or a numeric "o" is refused. Delimiters and line feeds inside values are written
// raw. Comments and trailing text are tolerated, and reading stops at a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhrasesFromJson,
    ::testing::Values(
        FromJsonCase{"OneEntry", std::string(kV) + R"([{"i": "ab", "p": 2, "o": "x"}]})",
                     PhraseImport::Converted, u"ab=2,x\n"},
        FromJsonCase{"TwoEntriesInOrder",
                     std::string(kV) + R"([{"i": "b", "p": 1, "o": "B"}, {"o": "A", "i": "a", "p": 3}]})",
                     PhraseImport::Converted, u"b=1,B\na=3,A\n"},
        FromJsonCase{"EmptyLexicon", std::string(kV) + "[]}", PhraseImport::Converted, u""},
        FromJsonCase{"NoLexicon", R"({"version": "1.0"})", PhraseImport::Converted, u""},
        FromJsonCase{"LexiconString", std::string(kV) + R"("x"})", PhraseImport::Converted, u""},
        FromJsonCase{"LexiconEmptyObject", std::string(kV) + "{}}", PhraseImport::Converted, u""},
        FromJsonCase{"LexiconObject", std::string(kV) + R"({"a": 1}})", PhraseImport::Refused, u""},
        FromJsonCase{"WrongVersion", R"({"version": "2.0", "lexicon": []})", PhraseImport::Refused, u""},
        FromJsonCase{"NumericVersion", R"({"version": 1.0, "lexicon": []})", PhraseImport::Refused, u""},
        FromJsonCase{"NoVersion", R"({"lexicon": []})", PhraseImport::Refused, u""},
        FromJsonCase{"RootArray", R"([1, 2])", PhraseImport::Refused, u""},
        FromJsonCase{"NotJson", std::string("\x01\x02 binary dictionary", 20), PhraseImport::NotJson, u""},
        FromJsonCase{"IniFile", "[common]\nenzh=1\n", PhraseImport::NotJson, u""},
        FromJsonCase{"ChineseAndEmoji", std::string(kV) + R"([{"i": "nh", "p": 1, "o": "你好😀"}]})",
                     PhraseImport::Converted, u"nh=1,你好\xD83D\xDE00\n"},
        FromJsonCase{"Delimiters", std::string(kV) + R"([{"i": "a=b", "p": -4, "o": "c,d\u000a"}]})",
                     PhraseImport::Converted, u"a=b=-4,c,d\n\n"},
        FromJsonCase{"MissingAndNull", std::string(kV) + R"([{}, null, {"i": null}]})",
                     PhraseImport::Converted, u"=0,\n=0,\n=0,\n"},
        FromJsonCase{"BooleansAndFraction",
                     std::string(kV) + R"([{"i": true, "p": 2.9, "o": false}, {"p": true}]})",
                     PhraseImport::Converted, u"true=2,false\n=1,\n"},
        FromJsonCase{"PText", std::string(kV) + R"([{"i": "a", "p": "2", "o": "x"}]})", PhraseImport::Refused,
                     u""},
        FromJsonCase{"PTooLarge", std::string(kV) + R"([{"p": 4294967296}]})", PhraseImport::Refused, u""},
        FromJsonCase{"ONumber", std::string(kV) + R"([{"o": 5}]})", PhraseImport::Refused, u""},
        FromJsonCase{"EntryString", std::string(kV) + R"(["x"]})", PhraseImport::Refused, u""},
        FromJsonCase{"CommentsAndTrailingText", "// saved\n" + std::string(kV) + "[]} trailing",
                     PhraseImport::Converted, u""},
        FromJsonCase{"CutAtZeroByte", std::string(kV) + std::string("[]}\0{", 5), PhraseImport::Converted,
                     u""}),
    [](const ::testing::TestParamInfo<FromJsonCase>& info) { return info.param.name; });

struct ToJsonCase {
    const char* name;
    std::u16string text;
    const char* lexicon;  // the expected "lexicon" value in compact JSON
};

void PrintTo(const ToJsonCase& c, std::ostream* os) { *os << c.name; }

class PhrasesToJson : public ::testing::TestWithParam<ToJsonCase> {};

TEST_P(PhrasesToJson, Converts) {
    const ToJsonCase& c = GetParam();
    // The output is parsed again, so the check compares structure and not member order or spacing.
    // LayoutOfTheStyledWriterWithRawUtf8 pins the exact text.
    std::string json = nimbo::customPhrasesToJson(image(c.text));
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(json.data(), json.data() + json.size(), &root, &errors)) << json;
    EXPECT_EQ(root["version"], Json::Value("1.0"));
    Json::Value expected;
    std::string lexicon = c.lexicon;
    ASSERT_TRUE(reader->parse(lexicon.data(), lexicon.data() + lexicon.size(), &expected, &errors))
        << lexicon;
    EXPECT_EQ(root["lexicon"], expected) << json;
}

// A line splits at the first '=', then reads digits up to the first ',', so "7x" gives 7 and later
// commas stay in the phrase. A line with no '=', or one ending in '=', becomes a lone "o". Empty
// lines and a missing final line feed change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhrasesToJson,
    ::testing::Values(
        ToJsonCase{"OneLine", u"ab=2,x\n", R"([{"i": "ab", "p": 2, "o": "x"}])"},
        ToJsonCase{"NoFinalLineFeed", u"ab=2,x", R"([{"i": "ab", "p": 2, "o": "x"}])"},
        ToJsonCase{"TwoLines", u"a=1,A\nb=22,BB\n",
                   R"([{"i": "a", "p": 1, "o": "A"}, {"i": "b", "p": 22, "o": "BB"}])"},
        ToJsonCase{"NoDelimiter", u"hello\n", R"([{"o": "hello"}])"},
        ToJsonCase{"SingleCharacter", u"x", R"([{"o": "x"}])"},
        ToJsonCase{"LastUnitIsDelimiter", u"ab=\n", R"([{"o": "ab="}])"},
        ToJsonCase{"CommasInThePhraseStay", u"a=1,b,c\n", R"([{"i": "a", "p": 1, "o": "b,c"}])"},
        ToJsonCase{"NumberWithTail", u"a=7x,o\n", R"([{"i": "a", "p": 7, "o": "o"}])"},
        ToJsonCase{"EmptyFile", u"", R"([])"},
        ToJsonCase{"EmptyLinesSkipped", u"\n\na=1,b\n\n", R"([{"i": "a", "p": 1, "o": "b"}])"},
        ToJsonCase{"ChineseAndEmoji", u"nh=1,你好\xD83D\xDE00\n", R"([{"i": "nh", "p": 1, "o": "你好😀"}])"},
        ToJsonCase{"QuotesAndBackslash", u"q=1,say \"hi\" \\ now\n",
                   R"([{"i": "q", "p": 1, "o": "say \"hi\" \\ now"}])"}),
    [](const ::testing::TestParamInfo<ToJsonCase>& info) { return info.param.name; });

TEST(PhrasesToJson, LayoutOfTheStyledWriterWithRawUtf8) {
    std::string json = nimbo::customPhrasesToJson(image(u"ab=2,x\nnh=1,你好\n"));
    EXPECT_EQ(json,
              "{\n   \"lexicon\" : [\n      {\n         \"i\" : \"ab\",\n         \"o\" : \"x\",\n"
              "         \"p\" : 2\n      },\n      {\n         \"i\" : \"nh\",\n         \"o\" : \"你好\",\n"
              "         \"p\" : 1\n      }\n   ],\n   \"version\" : \"1.0\"\n}\n");
    EXPECT_EQ(nimbo::customPhrasesToJson(image(u"")),
              "{\n   \"lexicon\" : [],\n   \"version\" : \"1.0\"\n}\n");
}

// Only whole two-byte units are read, so the trailing 0x41 adds no character and the phrase stays
// "b".
TEST(PhrasesToJson, OddByteAndMissingMarkAreTakenAsTheyCome) {
    std::string bytes = image(u"a=1,b");
    bytes.push_back('\x41');  // a lone last byte is ignored
    EXPECT_NE(nimbo::customPhrasesToJson(bytes).find("\"o\" : \"b\""), std::string::npos);
}

// A surrogate pair and commas inside a phrase must survive file to JSON and back byte for byte.
TEST(PhrasesRoundTrip, FileToJsonAndBack) {
    std::u16string text = u"ab=2,x\nnh=1,你好\xD83D\xDE00\nlong=12345,phrase, with, commas\n";
    std::string out;
    ASSERT_EQ(nimbo::customPhrasesFromJson(nimbo::customPhrasesToJson(image(text)), &out),
              PhraseImport::Converted);
    EXPECT_EQ(out, image(text));
}

// ucs2utf8_1 returns the byte count (1, 2 or 3) and terminates the buffer, which is why
// std::string(buf) works.
TEST(Utf16Units, SingleUnitForms) {
    char buf[5];
    EXPECT_EQ(nimbo::ucs2utf8_1(u'A', buf), 1);
    EXPECT_EQ(std::string(buf), "A");
    EXPECT_EQ(nimbo::ucs2utf8_1(0x00E9, buf), 2);
    EXPECT_EQ(std::string(buf), "\xC3\xA9");
    EXPECT_EQ(nimbo::ucs2utf8_1(0x4F60, buf), 3);
    EXPECT_EQ(std::string(buf), "你");
    // A high surrogate with no partner is still encoded alone as three bytes.
    EXPECT_EQ(nimbo::ucs2utf8_1(0xD83D, buf), 3);  // a lone surrogate on its own
    unsigned short unit = 0;
    EXPECT_EQ(nimbo::utf8ucs2_1("\xC3\xA9", &unit), 2);
    EXPECT_EQ(unit, 0x00E9);
    EXPECT_EQ(nimbo::utf8ucs2_1("你", &unit), 3);
    EXPECT_EQ(unit, 0x4F60);
    // A lead byte with no continuation byte is taken as a one-byte unit holding the byte's own
    // value.
    EXPECT_EQ(nimbo::utf8ucs2_1("\xC3", &unit), 1);  // lead byte without continuation
    EXPECT_EQ(unit, 0xC3);
    // A four-byte sequence does not fit one unit, and only one byte is reported as consumed.
    EXPECT_EQ(nimbo::utf8ucs2_1("\xF0\x9F\x98\x80", &unit), 1);
}

TEST(Utf16Units, StringFormsPairSurrogates) {
    unsigned short units[8];
    // Three units: 'a' then the pair D83D DE00, followed by a zero unit at index 3.
    EXPECT_EQ(nimbo::utf8ucs2s_1("a😀", units, 8), 3);
    EXPECT_EQ(units[1], 0xD83D);
    EXPECT_EQ(units[2], 0xDE00);
    EXPECT_EQ(units[3], 0);
    char utf8[16];
    // Five bytes: one for 'a' and four for the rebuilt emoji.
    EXPECT_EQ(nimbo::ucs2utf8s_1(units, utf8), 5);
    EXPECT_EQ(std::string(utf8), "a😀");
    // The capacity holds the zero unit; a pair that does not fit is not split.
    EXPECT_EQ(nimbo::utf8ucs2s_1("a😀", units, 3), 2);
    EXPECT_EQ(nimbo::wcslen(units), 2);
    std::u16string text = u"x\xD83D\xDE00y";
    std::string out;
    // This overload reads a std::u16string and writes into a std::string, pairing surrogates the
    // same way.
    nimbo::ucs2utf8s_1(text, out);
    EXPECT_EQ(out, "x😀y");
}

TEST(Utf16Units, SplitByLine) {
    struct {
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"", {}},
        {u"ab\nc", {u"ab", u"c"}},
        {u"ab\n", {u"ab"}},
        {u"\n\nx", {u"", u"", u"x"}},
    };
    // No line is produced for empty text or after a final line feed, but leading empty lines are
    // kept as empty strings.
    for (auto& c : cases) {
        std::vector<std::u16string> lines;
        nimbo::splitStringByLine(c.text, lines);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
