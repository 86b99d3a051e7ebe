// The stated byte layouts encode and decode exactly, and parsing behaves at the
// edges as the online-service client relies on (empty bodies, bad UTF-8, missing
// required envelope, fields of numbers the schema does not declare).
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "schema_test_util.h"
#include "wire_examples.h"

using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;
using schematest::fromHex;
using schematest::fromText;
using schematest::newMessage;
using schematest::toHex;

namespace {

std::string caseName(const char* name) { return name; }

// ---- stated byte layouts ----

class WireExampleTest : public ::testing::TestWithParam<schematest::WireExample> {};

TEST_P(WireExampleTest, EncodesToTheStatedBytes) {
    const auto& ex = GetParam();
    std::unique_ptr<Message> msg = newMessage(ex.message);
    ASSERT_NE(msg, nullptr) << ex.message;
    ASSERT_TRUE(fromText(ex.text, msg.get()));
    std::string bytes;
    ASSERT_TRUE(msg->SerializeToString(&bytes));
    EXPECT_EQ(toHex(bytes), toHex(fromHex(ex.hex)));
    EXPECT_EQ(msg->ByteSizeLong(), bytes.size());
}

TEST_P(WireExampleTest, DecodesBackToTheSameMessage) {
    const auto& ex = GetParam();
    std::unique_ptr<Message> expected = newMessage(ex.message);
    std::unique_ptr<Message> parsed = newMessage(ex.message);
    ASSERT_NE(expected, nullptr);
    ASSERT_TRUE(fromText(ex.text, expected.get()));
    const std::string bytes = fromHex(ex.hex);
    ASSERT_TRUE(parsed->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_TRUE(MessageDifferencer::Equals(*parsed, *expected)) << "parsed: " << parsed->ShortDebugString();
    EXPECT_TRUE(parsed->GetReflection()->GetUnknownFields(*parsed).empty());
    std::string again;
    ASSERT_TRUE(parsed->SerializeToString(&again));
    EXPECT_EQ(toHex(again), toHex(bytes));
}

INSTANTIATE_TEST_SUITE_P(Stated, WireExampleTest, ::testing::ValuesIn(schematest::kWireExamples),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- empty body ----

// proto3 replies parse from nothing; proto2 ones fail for want of their required
// envelope and stay empty.
TEST(ParseEdges, EmptyBodyParsesExactlyWhenNothingIsRequired) {
    for (const char* fileName : schematest::kSchemaFiles) {
        const auto* file = schematest::findFile(fileName);
        ASSERT_NE(file, nullptr) << fileName;
        for (int m = 0; m < file->message_type_count(); ++m) {
            const auto* desc = file->message_type(m);
            bool needsSomething = false;
            for (int f = 0; f < desc->field_count(); ++f) {
                needsSomething = needsSomething || desc->field(f)->is_required();
            }
            std::unique_ptr<Message> msg = newMessage(desc->full_name());
            EXPECT_EQ(msg->ParseFromArray("", 0), !needsSomething) << desc->full_name();
            EXPECT_EQ(msg->ByteSizeLong(), 0u) << desc->full_name();
        }
    }
}

TEST(ParseEdges, EmptyBodyFailsForEveryProto2ReplyAndReadsAnEmptyResultCode) {
    ThesaurusResponse list;
    ThesaurusResResponse byId;
    AreaThesaurusCtgResponse areaCtg;
    AreaThesaurusResResponse areaRes;
    EXPECT_FALSE(list.ParseFromArray("", 0));
    EXPECT_FALSE(byId.ParseFromArray("", 0));
    EXPECT_FALSE(areaCtg.ParseFromArray("", 0));
    EXPECT_FALSE(areaRes.ParseFromArray("", 0));
    EXPECT_EQ(list.base().retcode(), "");
    EXPECT_EQ(areaRes.ctg().reses_size(), 0);

    AnonLoginResponse anon;
    EXPECT_TRUE(anon.ParseFromArray("", 0));
    EXPECT_EQ(anon.base().retcode(), "");
    EXPECT_EQ(anon.userinfo().uid(), "");
}

// ---- parse outcomes on bodies that are not clean ----

struct ParseCase {
    const char* name;
    const char* message;
    const char* hex;        // the body
    bool parses;            // what ParseFromArray reports
    const char* text;       // what the message holds afterwards (unknown fields aside)
    bool keepsUnknown;      // fields of undeclared numbers stay attached
    const char* rewritten;  // serialised again, unknown fields included ("-": not checked)
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }

const ParseCase kParseCases[] = {
    // proto3: a bad string is stored, then stops the parse; later fields stay empty.
    {"Proto3BadFirstString", "UserInfo", "0a 01 ff 12 01 61", false, "caller: \"\\377\"", false, "-"},
    {"Proto3BadUidAfterSuccessCode", "AnonLoginResponse", "0a 08 0a 06 30 30 30 30 30 30 12 04 12 02 ff fe",
     false, "base { retCode: \"000000\" } userInfo { uid: \"\\377\\376\" }", false, "-"},
    {"Proto3BadDownloadUrl", "VersionResponse", "12 03 2a 01 c0", false,
     "updateInfo { downloadUrl: \"\\300\" }", false, "-"},
    {"Proto3BadSecondConfigValue", "GetConfigResponse", "22 03 1a 01 6b 22 06 1a 01 6b 22 01 ff 22 00", false,
     "config { key: \"k\" } config { key: \"k\" value: \"\\377\" }", false, "-"},
    {"Proto3BadFeedbackInfo", "FeedParam", "0a 01 ff 2a 01 ff", false, "info: \"\\377\"", false, "-"},
    // bytes fields are never checked.
    {"Proto3BytesAcceptAnything", "FeedParam", "2a 01 ff 32 01 fe 3a 01 fd", true,
     "voiceContent: \"\\377\" appendImages: \"\\376\" extralogs: \"\\375\"", false,
     "2a 01 ff 32 01 fe 3a 01 fd"},
    // proto2: a bad string stays and the parse goes on to the end.
    {"Proto2BadStringKept", "ThesaurusResponse", "0a 00 12 01 ff 18 05", true,
     "base {} statUrl: \"\\377\" isEnd: 5", false, "0a 00 12 01 ff 18 05"},
    {"Proto2BadCategoryName", "AreaThesaurusCtgResponse", "0a 00 1a 07 0a 01 31 12 02 ff fe", true,
     "base {} ctgs { ctgId: \"1\" name: \"\\377\\376\" }", false, "-"},
    // proto2 replies without their required envelope: everything else is read.
    {"Proto2ListWithoutBase", "ThesaurusResponse", "18 01 22 05 22 03 0a 01 61", false,
     "isEnd: 1 cat { res { resId: \"a\" } }", false, "-"},
    {"Proto2CategoriesWithoutBase", "AreaThesaurusCtgResponse", "1a 02 18 07", false, "ctgs { resSize: 7 }",
     false, "-"},
    {"Proto2RegionalWithoutBase", "AreaThesaurusResResponse", "12 05 12 03 0a 01 78", false,
     "ctg { reses { resId: \"x\" } }", false, "-"},
    // Undeclared numbers, or a known number with another wire type, are kept aside.
    {"UnknownOnlyField", "UplogResponse", "48 07", true, "", true, "48 07"},
    {"UnknownBesideBase", "ActiveResponse", "0a 08 0a 06 30 30 30 30 30 30 7a 01 61", true,
     "base { retCode: \"000000\" }", true, "0a 08 0a 06 30 30 30 30 30 30 7a 01 61"},
    {"WrongWireTypeIsEnd", "ThesaurusResponse", "0a 00 1a 01 61", true, "base {}", true, "0a 00 1a 01 61"},
    {"WrongWireTypeResSize", "AreaThesaurusCtgCategory", "1d 01 00 00 00", true, "", true, "1d 01 00 00 00"},
    // Unknown fields are written back after the declared ones.
    {"WrongWireTypeIsAuto", "VersionRequest", "12 01 61 0a 00", true, "base {}", true, "0a 00 12 01 61"},
    // A second occurrence of a singular message is merged into the first.
    {"TranslationItemsMerged", "ClientTranslationResponse", "12 06 0a 01 61 12 01 62 12 03 0a 01 63", true,
     "items { original: \"c\" original_lang: \"b\" }", false, "-"},
};

class ParseCaseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCaseTest, ReportsAndKeepsWhatWasRead) {
    const ParseCase& c = GetParam();
    std::unique_ptr<Message> msg = newMessage(c.message);
    std::unique_ptr<Message> expected = newMessage(c.message);
    ASSERT_NE(msg, nullptr) << c.message;
    ASSERT_TRUE(fromText(c.text, expected.get())) << c.text;

    const std::string body = fromHex(c.hex);
    EXPECT_EQ(msg->ParseFromArray(body.data(), static_cast<int>(body.size())), c.parses);

    const bool hasUnknown = !msg->GetReflection()->GetUnknownFields(*msg).empty();
    EXPECT_EQ(hasUnknown, c.keepsUnknown);
    if (std::string(c.rewritten) != "-") {
        std::string again;
        ASSERT_TRUE(msg->SerializePartialToString(&again));
        EXPECT_EQ(toHex(again), toHex(fromHex(c.rewritten)));
    }
    msg->DiscardUnknownFields();
    EXPECT_TRUE(MessageDifferencer::Equals(*msg, *expected)) << "holds: " << msg->ShortDebugString();
}

INSTANTIATE_TEST_SUITE_P(Bodies, ParseCaseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return caseName(info.param.name); });

// A parse starts from a cleared message: nothing of an earlier body survives.
TEST(ParseEdges, ParseClearsTheMessageFirst) {
    ThesaurusResponse reply;
    const std::string first = fromHex("0a 00 18 01 22 00");
    ASSERT_TRUE(reply.ParseFromArray(first.data(), static_cast<int>(first.size())));
    ASSERT_EQ(reply.cat_size(), 1);
    const std::string second = fromHex("0a 00");
    ASSERT_TRUE(reply.ParseFromArray(second.data(), static_cast<int>(second.size())));
    EXPECT_FALSE(reply.has_isend());
    EXPECT_EQ(reply.cat_size(), 0);
}

}  // namespace
