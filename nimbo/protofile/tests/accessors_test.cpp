// The generated accessors that the online-service client builds requests and reads
// replies with: lower-cased field names, presence rules of proto2 and proto3, and
// default instances for absent sub-messages.
#include <gtest/gtest.h>

#include <string>

#include "schema_test_util.h"

using schematest::fromHex;
using schematest::toHex;

namespace {

// SerializePartialToString skips the required-field check, so proto2 messages that lack required
// fields still produce bytes to compare.
template <typename M>
std::string bytesOf(const M& msg) {
    std::string out;
    msg.SerializePartialToString(&out);
    return out;
}

// The test hex is spaced text; fromHex turns it into the raw body before parsing.
template <typename M>
bool parseHex(M* msg, const char* hex) {
    const std::string body = fromHex(hex);
    return msg->ParseFromArray(body.data(), static_cast<int>(body.size()));
}

// Each setter must write the field number from its table row. In proto3 an empty or cleared string
// is not serialised, so only fields with content appear, in field-number order.
TEST(Accessors, EnvelopeSettersWriteTheTableNumbers) {
    CommonRequest req;
    req.set_appid("A");
    req.set_appkey("k");
    req.clear_appkey();
    req.set_pkgname("p");
    req.set_uid(std::string("u"));
    req.set_imsi("");
    req.clear_imsi();
    req.set_imei("i");
    req.set_osid("o");
    req.set_ua("ua");
    req.set_ap("");
    req.set_version("v");
    req.set_df("9");
    req.set_userid("U");
    req.set_sid("s");
    // appKey cleared, imsi and ap empty: none of them on the wire.
    EXPECT_EQ(toHex(bytesOf(req)),
              "0a 01 41 1a 01 70 2a 01 75 3a 01 69 5a 01 6f 62 02 75 61 72 01 76 7a 01 39 "
              "8a 01 01 55 92 01 01 73");
}

// With no uid, imei or other stored ids set, only the application id and the version go out.
TEST(Accessors, EnvelopeWithoutStoredIdsCarriesNoUid) {
    CommonRequest req;
    req.set_appid("A");
    req.set_version("v");
    EXPECT_EQ(toHex(bytesOf(req)), "0a 01 41 72 01 76");
}

// contentLength is a string field, so a length travels as its decimal text. The round trip checks
// that the 57-byte payload and the content type come back unchanged.
TEST(Accessors, MimePartLengthIsDecimalText) {
    ActiveRequest req;
    MimePart* part = req.mutable_base()->add_mimes();
    const std::string payload(57, 'x');
    part->set_contenttype("application/json");
    part->set_contentlength("57");
    part->set_data(payload);
    ASSERT_EQ(req.base().mimes_size(), 1);
    EXPECT_EQ(req.base().mimes(0).contentlength(), "57");

    ActiveRequest back;
    const std::string body = bytesOf(req);
    ASSERT_TRUE(back.ParseFromArray(body.data(), static_cast<int>(body.size())));
    EXPECT_EQ(back.base().mimes(0).data(), payload);
    EXPECT_EQ(back.base().mimes(0).contenttype(), "application/json");
}

TEST(Accessors, BaseOnlyReadIsNotWritten) {
    ActiveRequest active;
    UplogRequest uplog;
    FeedbackRequest feedback;
    (void)active.base();
    (void)uplog.base();
    (void)feedback.param();
    // Const accessors return the default instance without creating the sub-message. Nothing is
    // marked present, so all three messages serialise to nothing.
    EXPECT_FALSE(active.has_base());
    EXPECT_EQ(bytesOf(active), "");
    EXPECT_EQ(bytesOf(uplog), "");
    EXPECT_EQ(bytesOf(feedback), "");
    // mutable_base creates an empty sub-message; it is then present and still written, as a tag
    // plus a zero length.
    active.mutable_base();
    EXPECT_TRUE(active.has_base());
    EXPECT_EQ(toHex(bytesOf(active)), "0a 00");
}

// An absent sub-message reads as the shared default instance, compared here by address. Chained
// reads therefore return empty values without any has_ check.
TEST(Accessors, AbsentSubMessagesReadAsDefaultInstances) {
    AnonLoginResponse anon;
    ASSERT_TRUE(parseHex(&anon, "0a 08 0a 06 30 30 30 30 30 30"));
    EXPECT_EQ(anon.base().retcode(), "000000");
    EXPECT_FALSE(anon.has_userinfo());
    EXPECT_EQ(&anon.userinfo(), &UserInfo::default_instance());
    EXPECT_EQ(anon.userinfo().uid(), "");

    VersionResponse version;
    // A base-only reply leaves updateInfo absent, so its string fields read as empty.
    ASSERT_TRUE(parseHex(&version, "0a 00"));
    EXPECT_EQ(version.updateinfo().backupdownloadurl(), "");
    EXPECT_EQ(version.updateinfo().needupdate(), "");

    AreaThesaurusResResponse area;
    ASSERT_TRUE(parseHex(&area, "0a 00"));
    EXPECT_EQ(area.ctg().reses_size(), 0);
}

// Proto2 tracks presence: setting an empty string still marks the field as set and writes it,
// unlike the proto3 envelope above.
TEST(Accessors, Proto2PresenceFlagsFollowTheSetters) {
    ThesaurusRequest req;
    EXPECT_FALSE(req.has_moreid());
    req.mutable_base()->set_appid("A");
    req.set_moreid(std::string());
    req.set_size(std::string());
    req.set_catpath(std::to_string(9999));
    EXPECT_TRUE(req.has_moreid());
    // base is required in this proto2 request, so setting anything inside it makes the message
    // initialised.
    EXPECT_TRUE(req.IsInitialized());
    EXPECT_FALSE(req.has_isvalidateip());
    EXPECT_EQ(toHex(bytesOf(req)), "0a 03 0a 01 41 12 00 1a 00 22 04 39 39 39 39");
    req.clear_moreid();
    EXPECT_FALSE(req.has_moreid());

    AreaThesaurusCtgRequest ctg;
    ctg.mutable_base();
    EXPECT_FALSE(ctg.IsInitialized());  // ctgId is required as well
    ctg.set_ctgid("10");
    EXPECT_TRUE(ctg.IsInitialized());

    AreaThesaurusResRequest res;
    res.mutable_base();
    res.set_ctgid("10");
    // categoryId is required as well; an empty value satisfies it because presence counts, not
    // content.
    res.set_categoryid(std::string());
    EXPECT_TRUE(res.IsInitialized());
    EXPECT_EQ(toHex(bytesOf(res)), "0a 00 12 02 31 30 1a 00");
}

// Generated accessor names are the schema names lower-cased; for example, backupLinkUrl is read
// through backuplinkurl.
TEST(Accessors, DictionaryRepliesReadThroughLowerCasedNames) {
    ThesaurusResResponse byId;
    ThesaurusResItem* item = byId.add_res();
    item->set_resid("1");
    item->set_name("n");
    item->set_linkurl("l");
    item->set_version("v");
    item->set_wordcount("3");
    item->set_backuplinkurl("b");
    byId.mutable_base()->set_retcode("000000");
    ThesaurusResResponse back;
    const std::string body = bytesOf(byId);
    ASSERT_TRUE(back.ParseFromArray(body.data(), static_cast<int>(body.size())));
    ASSERT_EQ(back.res_size(), 1);
    EXPECT_EQ(back.res(0).backuplinkurl(), "b");
    EXPECT_EQ(back.res(0).wordcount(), "3");

    ThesaurusResponse list;
    ASSERT_TRUE(parseHex(&list, "0a 00 22 07 2a 05 22 03 0a 01 61"));
    // isEnd is an absent proto2 int32, so has_isend is false and the getter falls back to 0.
    EXPECT_FALSE(list.has_isend());
    EXPECT_EQ(list.isend(), 0);
    ASSERT_EQ(list.cat_size(), 1);
    EXPECT_EQ(list.cat(0).res_size(), 0);  // dictionaries under subCat are not in res
    ASSERT_EQ(list.cat(0).subcat_size(), 1);
    ASSERT_EQ(list.cat(0).subcat(0).res_size(), 1);
    EXPECT_EQ(list.cat(0).subcat(0).res(0).resid(), "a");

    AreaThesaurusCtgResponse ctgs;
    ASSERT_TRUE(parseHex(&ctgs, "0a 00 1a 04 0a 02 31 30 1a 02 18 03"));
    ASSERT_EQ(ctgs.ctgs_size(), 2);
    EXPECT_EQ(ctgs.ctgs(0).ctgid(), "10");
    // An absent resSize reads as 0, and the second category's absent name reads as empty.
    EXPECT_EQ(ctgs.ctgs(0).ressize(), 0);
    EXPECT_EQ(ctgs.ctgs(1).name(), "");
    EXPECT_EQ(ctgs.ctgs(1).ressize(), 3);
}

// bytes values must survive an embedded NUL and 0xff untouched. Repeated fields must keep their
// wire order, empty elements included.
TEST(Accessors, ActivityControlsAndRepeatedOrder) {
    ActiveResponse reply;
    ParamConf* conf = reply.add_config();
    conf->set_code("statlog_x");
    Entry* entry = conf->add_ctrls();
    entry->set_key("k");
    entry->set_value(std::string("\0\xff", 2));
    ActiveResponse back;
    const std::string body = bytesOf(reply);
    ASSERT_TRUE(back.ParseFromArray(body.data(), static_cast<int>(body.size())));
    ASSERT_EQ(back.config_size(), 1);
    ASSERT_EQ(back.config(0).ctrls_size(), 1);
    EXPECT_EQ(back.config(0).ctrls(0).value(), std::string("\0\xff", 2));

    FeedParam feed;
    ASSERT_TRUE(parseHex(&feed, "32 01 61 32 00 32 01 62"));
    ASSERT_EQ(feed.appendimages_size(), 3);
    EXPECT_EQ(feed.appendimages(0), "a");
    EXPECT_EQ(feed.appendimages(1), "");
    EXPECT_EQ(feed.appendimages(2), "b");

    GetConfigResponse config;
    ASSERT_TRUE(parseHex(&config, "22 00 22 02 32 00 22 03 1a 01 6b"));
    ASSERT_EQ(config.config_size(), 3);
    EXPECT_EQ(config.config(2).key(), "k");
    // uid and caller are absent in this reply and read as empty strings.
    EXPECT_EQ(config.uid(), "");
    EXPECT_EQ(config.caller(), "");
}

// Underscored schema names keep their underscores, since they are already lower case.
TEST(Accessors, TranslationNamesKeepUnderscores) {
    ClientTranslationResponse reply;
    TranslationItem* item = reply.mutable_items();
    item->set_original_lang("zh");
    item->set_translated_lang("en");
    item->set_engine_type("t");
    item->set_engine_name("n");
    EXPECT_EQ(reply.items().original_lang(), "zh");
    ClientTranslationReq req;
    req.set_from("zh");
    req.set_to("en");
    req.set_content("c");
    EXPECT_EQ(toHex(bytesOf(req)), "12 01 63 1a 02 7a 68 22 02 65 6e");
}

}  // namespace
