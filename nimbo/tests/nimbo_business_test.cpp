// The anonymous-login business on canned bodies, the request envelope, and the
// result-code rules, all without a network.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "AnonLogin.pb.h"
#include "nimbo_config.h"
#include "nimbo_result.h"
#include "own_process_case.h"
#include "test_support.h"
#include "zq_anony_login_mgr.h"
#include "zq_nimbo_common_mgr.h"

namespace {

// Encodes the anonymous-login request without any network and parses it back into the protobuf
// message. The length starts at -1, so a call that never sets it fails the check below. The buffer
// returned by encodeRequest belongs to the caller and is released with free.
AnonLoginRequest encodeAnonLogin() {
    CZqAnonyLoginMgr business;
    int length = -1;
    void* data = business.encodeRequest(&length);
    AnonLoginRequest request;
    EXPECT_GT(length, 0);
    EXPECT_TRUE(request.ParseFromArray(data, length));
    free(data);
    return request;
}

// Builds the wire bytes of a reply. A null uid leaves userinfo unset, so a reply without user info
// can be built as well.
std::string replyBytes(const char* retCode, const char* desc, const char* uid) {
    AnonLoginResponse reply;
    reply.mutable_base()->set_retcode(retCode);
    reply.mutable_base()->set_desc(desc);
    if (uid) reply.mutable_userinfo()->set_uid(uid);
    return reply.SerializeAsString();
}

// Runs the business's decoder over canned bytes and returns the map it fills. The const_cast is
// there only because decodeResponse takes a non-const char pointer.
nimbo::ReplyMap decode(const std::string& bytes) {
    CZqAnonyLoginMgr business;
    nimbo::ReplyMap map;
    business.decodeResponse(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), map);
    return map;
}

// Points HOME at a fresh temporary directory and creates the settings folders with mode 0700. tmp_
// is declared before home_, so its path already exists when home_ is initialised; swapping the two
// members would read an unbuilt path. NIMBO_APP_ID is cleared for the length of each test.
class NimboEnvelope : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((tmp_.path() + "/.config").c_str(), 0700);
        mkdir((tmp_.path() + "/.config/tavrin").c_str(), 0700);
    }
    testsupport::TempDir tmp_;
    testsupport::ScopedEnv home_{"HOME", tmp_.path().c_str()};
    testsupport::ScopedEnv appId_{"NIMBO_APP_ID", nullptr};
};

// The stored ids are loaded once per process and a missing key keeps what was
// held: "before any login" needs a process where none was loaded.
TEST_F(NimboEnvelope, AnonymousLoginBeforeAnyLogin) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    NimboConfig::initConfig();
    AnonLoginRequest request = encodeAnonLogin();
    const CommonRequest& base = request.base();
    EXPECT_EQ(base.appid().size(), 8u);
    EXPECT_EQ(base.appkey(), "wifi");
    EXPECT_EQ(base.df(), "010000000");
    EXPECT_EQ(base.imei().size(), 36u);
    EXPECT_EQ(base.osid(), "Linux");
    EXPECT_EQ(base.ua(), "apple|iPhone|x86_64|12.2|828*1792");
    EXPECT_EQ(base.version(), "0.9.992");
    // No state was loaded in this process, so every id field stays empty.
    EXPECT_EQ(base.uid(), "");
    EXPECT_EQ(base.userid(), "");
    EXPECT_EQ(base.sid(), "");
    EXPECT_EQ(base.imsi(), "");
    EXPECT_EQ(base.ap(), "");
    EXPECT_EQ(base.pkgname(), "");
    EXPECT_EQ(base.mimes_size(), 0);
    EXPECT_EQ(request.installdf(), "010000000");
}

TEST_F(NimboEnvelope, StoredIdsTravel) {
    testsupport::writeFile(tmp_.path() + "/.config/tavrin/nimbo.ini",
                           "[common]\nuid=U\nuserId=V\nsid=other\n");
    NimboConfig::initConfig();
    CommonRequest base;
    CZqNimboCommonMgr::completeRequest(&base);
    EXPECT_EQ(base.uid(), "U");
    EXPECT_EQ(base.userid(), "V");
    // sid is filled from the stored uid, not from the stored sid key, so "other" never travels.
    EXPECT_EQ(base.sid(), "U");
    EXPECT_EQ(base.df(), "01010001");
    CZqNimboCommonMgr::completeRequest(nullptr);  // nothing to fill, nothing happens
}

TEST(NimboAnonLoginDecode, SuccessAddsUid) {
    nimbo::ReplyMap map = decode(replyBytes("000000", "ok", "U"));
    EXPECT_EQ(map["retcode"], "000000");
    EXPECT_EQ(map["desc"], "ok");
    EXPECT_EQ(map["uid"], "U");
}

TEST(NimboAnonLoginDecode, FailureHasNoUid) {
    // A non-success code leaves uid out of the map, even though this reply carries one.
    nimbo::ReplyMap map = decode(replyBytes("100001", "no", "U"));
    EXPECT_EQ(map["retcode"], "100001");
    EXPECT_EQ(map.count("uid"), 0u);
}

TEST(NimboAnonLoginDecode, UnparsableReplyStoresNothing) {
    // A malformed message and a valid reply cut short by one byte both leave the map empty.
    EXPECT_TRUE(decode(std::string("\x0a\xff", 2)).empty());
    std::string cut = replyBytes("000000", "ok", "U");
    EXPECT_TRUE(decode(cut.substr(0, cut.size() - 1)).empty());
}

// Inputs and the three expected results for one case. road and status feed each rule, and retcode
// stands for the decoded reply.
struct CodeCase {
    const char* name;
    int road;
    int status;
    const char* retcode;  // null: no reply decoded
    int statusFirst;
    int roadFirst;
    int anonLogin;  // a reply without a result code stores nothing: never success
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class NimboResultCodes : public ::testing::TestWithParam<CodeCase> {};

// The same inputs go through all three rules, so their outcomes can be compared side by side.
TEST_P(NimboResultCodes, BothOrders) {
    const CodeCase& c = GetParam();
    nimbo::ReplyMap map;
    if (c.retcode) map["retcode"] = c.retcode;
    EXPECT_EQ(nimbo::resultStatusFirst(c.road, c.status, map), c.statusFirst);
    EXPECT_EQ(nimbo::resultRoadFirst(c.road, c.status, map), c.roadFirst);
    EXPECT_EQ(nimbo::anonLoginResult(c.road, c.status, map), c.anonLogin);
}

// Status500NoBody shows where the orders differ. statusFirst answers -2 for status 500 before it
// looks at road, while roadFirst answers road's -1. LeadingDigits shows that "42abc" reads as 42,
// and NothingSent is the only case where anonLogin differs from the others.
INSTANTIATE_TEST_SUITE_P(Cases, NimboResultCodes,
                         ::testing::Values(CodeCase{"Unreachable", -1, 0, nullptr, -2, -1, -2},
                                           CodeCase{"Status500WithBody", 0, 500, "000000", -2, -2, -2},
                                           CodeCase{"Status500NoBody", -1, 500, nullptr, -2, -1, -2},
                                           CodeCase{"Empty200", -1, 200, nullptr, -1, -1, -1},
                                           CodeCase{"Success", 0, 200, "000000", 0, 0, 0},
                                           CodeCase{"ServiceCode", 0, 200, "100234", 100234, 100234, 100234},
                                           CodeCase{"LeadingDigits", 0, 200, "42abc", 42, 42, 42},
                                           CodeCase{"NoDigits", 0, 200, "abc", -1, -1, -1},
                                           CodeCase{"EmptyCode", 0, 200, "", -1, -1, -1},
                                           CodeCase{"NothingSent", 0, 200, nullptr, 0, 0, -1}),
                         [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
