// Conversions between ImeParamsBody and the wire message, through a real
// serialise/parse round trip of the generated classes.
#include <gtest/gtest.h>

#include "imeparamconvert.h"

namespace {

// Every byte value 0 to 255 once, so `data` carries NULs and bytes that are not valid UTF-8.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// Serialises and parses into a fresh message, so the checks cover the encoded form and not only
// the fields set in memory; EXPECT rather than ASSERT because the function returns a value.
Ime::ImeParam roundTrip(const Ime::ImeParam& wire) {
    std::string encoded;
    EXPECT_TRUE(wire.SerializeToString(&encoded));
    Ime::ImeParam parsed;
    EXPECT_TRUE(parsed.ParseFromString(encoded));
    return parsed;
}

struct ConvertCase {
    const char* name;
    ImeParamsBody body;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class BodyRoundTrip : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(BodyRoundTrip, ArrivesUnchangedWithSenderNameAndFlagFalse) {
    const ImeParamsBody& sent = GetParam().body;
    Ime::ImeParam wire;
    // The sender name is passed separately, and wireToBody takes clientname from it, not from the
    // body's own clientname.
    imeparam::bodyToWire(sent, "kestime", &wire);
    ImeParamsBodyPtr got = imeparam::wireToBody(roundTrip(wire));

    EXPECT_EQ(got->clientname, "kestime");  // never the destination
    EXPECT_EQ(got->command, sent.command);
    EXPECT_EQ(got->params, sent.params);
    EXPECT_EQ(got->data, sent.data);
    EXPECT_EQ(got->response, sent.response);
    EXPECT_EQ(got->errcode, sent.errcode);
    EXPECT_EQ(got->errstr, sent.errstr);
    // flag is false even when sent as true, as the stopFlagNeverTravels case shows.
    EXPECT_FALSE(got->flag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyRoundTrip,
    ::testing::Values(
        ConvertCase{"empty", ImeParamsBody("SpecificHwr", "", {}, "", false, 0, "", false)},
        ConvertCase{"emptyValue",
                    ImeParamsBody("symbolpad", "commit", {{"str", ""}}, "", false, 0, "", false)},
        ConvertCase{"binaryData", ImeParamsBody("SpecificHwr", "process", {{"recogManner", "4096"}},
                                                std::string("a\0b\0", 4) + allBytes(), false, 0, "", false)},
        ConvertCase{"negativeCode", ImeParamsBody("SpecificThesaurus", "addRes", {}, "/p", true, -1,
                                                  "Failed to get url", false)},
        ConvertCase{"stopFlagNeverTravels", ImeParamsBody("x", "y", {{"k", "v"}}, "d", true, 7, "e", true)},
        ConvertCase{"utf8Text",
                    ImeParamsBody("symbolpad", "commit", {{"str", "你好，世界"}}, "", false, 0, "", false)}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return info.param.name; });

// A map that was cleared and one that was never filled must encode identically, with no params
// entries.
TEST(BodyToWire, EmptyAndUnfilledParamsGiveTheSameMessage) {
    ImeGrpcParam unfilled;
    ImeGrpcParam emptied{{"a", "b"}};
    emptied.clear();
    Ime::ImeParam a, b;
    imeparam::bodyToWire(ImeParamsBody("c", "m", unfilled, "", false, 0, "", false), "s", &a);
    imeparam::bodyToWire(ImeParamsBody("c", "m", emptied, "", false, 0, "", false), "s", &b);
    EXPECT_EQ(a.SerializeAsString(), b.SerializeAsString());
    EXPECT_EQ(a.params_size(), 0);
}

// Every field holds its default, and the body's clientname "c" is not written either, since only
// the sender name travels, so the message encodes to zero bytes.
TEST(BodyToWire, DefaultsAreNotWritten) {
    Ime::ImeParam wire;
    imeparam::bodyToWire(ImeParamsBody("c", "", {}, "", false, 0, "", false), "", &wire);
    EXPECT_EQ(wire.ByteSizeLong(), 0u);
}

struct Utf8Case {
    const char* name;
    std::string input;
    std::string repaired;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Repair : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Repair, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(imeparam::repairUtf8(GetParam().input), GetParam().repaired);
    // Beyond matching the expected bytes, the repaired string must itself pass the validity check.
    EXPECT_TRUE(imeparam::isValidUtf8(imeparam::repairUtf8(GetParam().input)));
}

// The UTF-8 bytes of the replacement character.
const std::string kFFFD = "\xEF\xBF\xBD";

// Each case expects one replacement per byte of the invalid sequence: 2 for the truncated and
// overlong pairs, 3 for the surrogate and 4 for the sequence beyond Unicode. Valid three- and
// four-byte sequences pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Repair,
    ::testing::Values(Utf8Case{"ascii", "abc", "abc"}, Utf8Case{"chinese", "中文", "中文"},
                      Utf8Case{"fourByte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      Utf8Case{"loneHighByte",
                               "a\xFF"
                               "b",
                               "a" + kFFFD + "b"},
                      Utf8Case{"truncated", "\xE4\xB8", kFFFD + kFFFD},
                      Utf8Case{"overlong", "\xC0\xAF", kFFFD + kFFFD},
                      Utf8Case{"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
                      Utf8Case{"beyondUnicode", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

TEST(BodyToWire, RepairedStringsParseWhereTheRawOnesWouldNot) {
    // Invalid bytes sit in every string field, in a param key and value, and in the sender name;
    // `data` holds raw bytes.
    ImeParamsBody body("c", "cmd\xFF", {{"k\xC3", "v\xFF"}}, "\xFF\xFE", true, 1, "e\xFF", false);
    Ime::ImeParam wire;
    imeparam::bodyToWire(body, "s\xFF", &wire);
    ImeParamsBodyPtr got = imeparam::wireToBody(roundTrip(wire));
    EXPECT_EQ(got->clientname, "s" + kFFFD);
    EXPECT_EQ(got->command, "cmd" + kFFFD);
    EXPECT_EQ(got->params.at("k" + kFFFD), "v" + kFFFD);
    // data is repaired nowhere; it keeps its raw bytes.
    EXPECT_EQ(got->data, "\xFF\xFE");  // bytes, untouched
    EXPECT_EQ(got->errstr, "e" + kFFFD);
}

}  // namespace
