// The account protocol's pieces on their own: digests, request documents and the
// reading of canned replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "md5_digest.h"
#include "secret_wipe.h"
#include "test_support.h"
#include "zq_account.h"
#include "zq_account_xml.h"

namespace {

TEST(NimboMd5, KnownVectors) {
    EXPECT_EQ(MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The string holds three bytes including a zero, so MD5 must digest by length and not stop at
    // the zero byte.
    EXPECT_EQ(MD5(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

TEST(NimboMd5, PasswordDigest) {
    // The same value the account tests expect as the login password for this pair.
    EXPECT_EQ(nimbo::accountPasswordDigest("13800138000", "secret123"), "abd091147b79e410b76c5bb483735cde");
    // The user name is taken byte for byte: case matters.
    EXPECT_NE(nimbo::accountPasswordDigest("User@mail", "pw"),
              nimbo::accountPasswordDigest("user@mail", "pw"));
}

TEST(NimboSecretWipe, ClearsTheWholeBuffer) {
    std::string secret(40, 'p');
    // Shrinking leaves a capacity of at least 40 with 'p' bytes past the size; the wipe must zero
    // those too, and the loop reads the whole capacity through the old pointer.
    secret.resize(5);
    const char* data = secret.data();
    size_t capacity = secret.capacity();
    nimbo::wipeSecret(secret);
    EXPECT_TRUE(secret.empty());
    // The buffer must be cleared in place, not released, or reading through data would touch freed
    // memory.
    ASSERT_EQ(secret.data(), data);
    for (size_t i = 0; i < capacity; ++i) EXPECT_EQ(data[i], '\0') << i;
}

struct ReplyCase {
    const char* name;
    std::string body;
    // True when readReplyResult returned the result element, which takes a result with a non-empty
    // status.
    bool usable;
    const char* retcode;  // expected "retcode" (null: absent)
    const char* desc;     // expected "desc" (null: absent)
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class NimboReplyReading : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(NimboReplyReading, Reads) {
    const ReplyCase& c = GetParam();
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    std::unordered_map<std::string, std::string> map;
    tinyxml2::XMLElement* top =
        nimbo::readReplyResult(&doc, c.body.data(), static_cast<int>(c.body.size()), map, "test");
    EXPECT_EQ(top != nullptr, c.usable);
    if (c.retcode) {
        EXPECT_EQ(map["retcode"], c.retcode);
    } else {
        EXPECT_EQ(map.count("retcode"), 0u);
    }
    if (c.desc) {
        EXPECT_EQ(map["desc"], c.desc);
    } else {
        EXPECT_EQ(map.count("desc"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NimboReplyReading,
    ::testing::Values(
        ReplyCase{"Success", "<result><status>000000</status><descinfo>ok</descinfo></result>", true,
                  "000000", "ok"},
        ReplyCase{"TrailingZeroByte",
                  std::string("<result><status>7</status><descinfo>d</descinfo></result>\0", 58), true, "7",
                  "d"},
        ReplyCase{
            "WithDeclarationAndEntities",
            "<?xml version=\"1.0\"?>\n<result>\n<status>100</status><descinfo>a &amp; b</descinfo></result>",
            true, "100", "a & b"},
        ReplyCase{"NoDescinfo", "<result><status>5</status></result>", true, "5", ""},
        ReplyCase{"NotXml", "plain words", false, "8", nullptr}, ReplyCase{"Empty", "", false, "13", nullptr},
        ReplyCase{"NoResult", "<reply><status>000000</status></reply>", false, nullptr, nullptr},
        ReplyCase{"NoStatus", "<result><descinfo>x</descinfo></result>", false, nullptr, nullptr},
        ReplyCase{"EmptyStatus", "<result><status></status><descinfo>x</descinfo></result>", false, nullptr,
                  nullptr}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST(NimboReplyReading, UnclosedGivesTheParserCode) {
    // The code is whatever the XML library reports; it must be there and non-zero.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    std::unordered_map<std::string, std::string> map;
    std::string body = "<result><status>0";
    // An unclosed body fails to parse; retcode must equal what tinyxml2 reports for the same
    // bytes, taken from a second parse.
    EXPECT_EQ(nimbo::readReplyResult(&doc, body.data(), static_cast<int>(body.size()), map, "test"), nullptr);
    tinyxml2::XMLDocument probe;
    int expected = probe.Parse(body.data(), body.size());
    ASSERT_NE(expected, 0);
    EXPECT_EQ(map["retcode"], std::to_string(expected));
}

TEST(NimboChildText, Cases) {
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse("<a><b>x</b><b>y</b><c/><d></d></a>"), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLElement* a = doc.FirstChildElement("a");
    // Of two matching children the first one's text is returned; self-closing, empty, missing and
    // a null parent all give "".
    EXPECT_EQ(GetChildElementText(a, "b"), "x");
    EXPECT_EQ(GetChildElementText(a, "c"), "");
    EXPECT_EQ(GetChildElementText(a, "d"), "");
    EXPECT_EQ(GetChildElementText(a, "missing"), "");
    EXPECT_EQ(GetChildElementText(nullptr, "b"), "");
}

class NimboAccountEncoding : public ::testing::Test {
protected:
    testsupport::TempDir tmp_;
    // HOME points at the temporary folder, so anything CZqAccount reads or writes under HOME stays
    // there.
    testsupport::ScopedEnv home_{"HOME", tmp_.path().c_str()};
};

TEST_F(NimboAccountEncoding, UnknownCommandBuildsNothing) {
    CZqAccount account;
    int length = 0;
    // A command value outside the enum yields no buffer and sets length to -1.
    EXPECT_EQ(account.encodeRequest(static_cast<CZqAccount::AccountCMD>(999), &length), nullptr);
    EXPECT_EQ(length, -1);
}

TEST_F(NimboAccountEncoding, LoginDocumentAndDigestLifetime) {
    CZqAccount account;
    account.setUserInfo("13800138000", "secret123");
    int length = 0;
    // The caller owns the buffer and releases it with free; length counts its bytes, the final
    // zero included.
    char* body = account.encodeRequest(CZqAccount::LOGIN, &length);
    ASSERT_NE(body, nullptr);
    std::string text(body, static_cast<size_t>(length));
    free(body);
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request>\n    <cmd>login</cmd>\n"), 0u);
    EXPECT_NE(text.find("        <password>abd091147b79e410b76c5bb483735cde</password>\n"),
              std::string::npos);
    EXPECT_EQ(text.find("secret123"), std::string::npos);
    EXPECT_EQ(text.back(), '\0');
    // The last 12 bytes are the closing tag, a newline and the zero byte.
    EXPECT_EQ(text.compare(text.size() - 12, 12, std::string("</request>\n\0", 12)), 0);
    // The digest served one request; a second one without a new password is refused.
    length = 0;
    EXPECT_EQ(account.encodeRequest(CZqAccount::LOGIN, &length), nullptr);
    EXPECT_EQ(length, -1);
}

}  // namespace
