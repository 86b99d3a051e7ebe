// Conversions between ImeParamsBody and the wire message, through a real
// serialise/parse round trip of the generated classes.
#include <gtest/gtest.h>

#include "imeparamconvert.h"

namespace {

// Every byte value from 0 to 255 exactly once, so a bytes field in a test carries NUL and bytes
// that are not valid UTF-8.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// The message goes through the generated classes' real encoding and decoding. EXPECT_TRUE is used
// rather than ASSERT_TRUE because this function returns a value. A parse failure is reported, but
// a message is still returned, so the caller's own checks fail as well.
Ime::ImeParam roundTrip(const Ime::ImeParam& wire) {
    std::string encoded;
    EXPECT_TRUE(wire.SerializeToString(&encoded));
    Ime::ImeParam parsed;
    EXPECT_TRUE(parsed.ParseFromString(encoded));
    return parsed;
}

// The schema is the wire contract with every panel program, outside ones too.
struct FieldCase {
    const char* name;
    int number;
    google::protobuf::FieldDescriptor::Type type;
};

// Makes gtest name a failing case by its field name instead of dumping the struct's bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class SchemaField : public ::testing::TestWithParam<FieldCase> {};

// The field is found by name, and ASSERT_NE stops the test before a null dereference. The number
// and type are what every peer's encoding relies on.
TEST_P(SchemaField, HasItsNumberAndType) {
    const auto* field = Ime::ImeParam::descriptor()->FindFieldByName(GetParam().name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->number(), GetParam().number);
    EXPECT_EQ(field->type(), GetParam().type);
}

using FD = google::protobuf::FieldDescriptor;

// The lambda makes each case's field name its test name, for example
// SchemaField/HasItsNumberAndType/errStr.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaField,
    ::testing::Values(FieldCase{"clientname", 1, FD::TYPE_STRING}, FieldCase{"command", 2, FD::TYPE_STRING},
                      FieldCase{"params", 3, FD::TYPE_MESSAGE}, FieldCase{"data", 4, FD::TYPE_BYTES},
                      FieldCase{"response", 5, FD::TYPE_BOOL}, FieldCase{"errStr", 6, FD::TYPE_STRING},
                      FieldCase{"errCode", 7, FD::TYPE_INT32}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// Beyond the per-field checks, the field count of 7 makes any added field fail this test. Proto3
// is also why defaults go unwritten, as DefaultsAreNotWritten expects. The route
// "/Ime.Ime/createRec" is built from the service and method names.
TEST(Schema, FileMessageAndServiceNames) {
    const auto* message = Ime::ImeParam::descriptor();
    EXPECT_EQ(message->file()->name(), "ime.proto");
    EXPECT_EQ(message->file()->package(), "Ime");
    EXPECT_EQ(message->file()->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(message->full_name(), "Ime.ImeParam");
    EXPECT_EQ(message->field_count(), 7);
    const auto* params = message->FindFieldByName("params");
    ASSERT_TRUE(params->is_map());
    EXPECT_EQ(params->message_type()->map_key()->type(), FD::TYPE_STRING);
    EXPECT_EQ(params->message_type()->map_value()->type(), FD::TYPE_STRING);

    ASSERT_EQ(message->file()->service_count(), 1);
    const auto* service = message->file()->service(0);
    EXPECT_EQ(service->full_name(), "Ime.Ime");
    ASSERT_EQ(service->method_count(), 1);
    const auto* method = service->method(0);
    EXPECT_EQ("/" + service->full_name() + "/" + method->name(), "/Ime.Ime/createRec");
    EXPECT_TRUE(method->client_streaming());
    EXPECT_TRUE(method->server_streaming());
    EXPECT_EQ(method->input_type(), message);
    EXPECT_EQ(method->output_type(), message);
}

struct ConvertCase {
    const char* name;
    ImeParamsBody body;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class BodyRoundTrip : public ::testing::TestWithParam<ConvertCase> {};

// The body is converted with sender name "kestime". After the round trip, clientname holds that
// sender name, not the body's own clientname. The flag comes back false even when the body set it.
TEST_P(BodyRoundTrip, ArrivesUnchangedWithSenderNameAndFlagFalse) {
    const ImeParamsBody& sent = GetParam().body;
    Ime::ImeParam wire;
    imeparam::bodyToWire(sent, "kestime", &wire);
    ImeParamsBodyPtr got = imeparam::wireToBody(roundTrip(wire));

    EXPECT_EQ(got->clientname, "kestime");  // never the destination
    EXPECT_EQ(got->command, sent.command);
    EXPECT_EQ(got->params, sent.params);
    EXPECT_EQ(got->data, sent.data);
    EXPECT_EQ(got->response, sent.response);
    EXPECT_EQ(got->errcode, sent.errcode);
    EXPECT_EQ(got->errstr, sent.errstr);
    EXPECT_FALSE(got->flag);
}

// The cases cover an empty body, an empty map value, binary data with NULs, a negative errcode (-1
// through int32), a body whose flag is true, and multibyte UTF-8 text.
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

// A map that was cleared and one that was never filled must encode the same way, with zero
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

// Every value is a proto3 default. The body's clientname "c" is replaced by the empty sender name,
// so nothing at all is written: 0 bytes.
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

// The repaired string must equal the expected one and must also pass isValidUtf8 itself.
TEST_P(Utf8Repair, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(imeparam::repairUtf8(GetParam().input), GetParam().repaired);
    EXPECT_TRUE(imeparam::isValidUtf8(imeparam::repairUtf8(GetParam().input)));
}

// The UTF-8 encoding of U+FFFD, the Unicode replacement character.
const std::string kFFFD = "\xEF\xBF\xBD";

// Valid text, including 4-byte sequences, is unchanged. Invalid input becomes one replacement per
// byte. For example, "\xED\xA0\x80" (a surrogate) gives three, and "\xF4\x90\x80\x80" (above
// U+10FFFF) gives four.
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

// Every string field is repaired on its way to the wire: the map key and value, errStr, and the
// sender name, which becomes "s" followed by U+FFFD. The bytes field is not repaired.
TEST(BodyToWire, RepairedStringsParseWhereTheRawOnesWouldNot) {
    ImeParamsBody body("c", "cmd\xFF", {{"k\xC3", "v\xFF"}}, "\xFF\xFE", true, 1, "e\xFF", false);
    Ime::ImeParam wire;
    imeparam::bodyToWire(body, "s\xFF", &wire);
    ImeParamsBodyPtr got = imeparam::wireToBody(roundTrip(wire));
    EXPECT_EQ(got->clientname, "s" + kFFFD);
    EXPECT_EQ(got->command, "cmd" + kFFFD);
    EXPECT_EQ(got->params.at("k" + kFFFD), "v" + kFFFD);
    EXPECT_EQ(got->data, "\xFF\xFE");  // bytes, untouched
    EXPECT_EQ(got->errstr, "e" + kFFFD);
}

}  // namespace
