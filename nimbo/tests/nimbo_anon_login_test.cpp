// Anonymous login through the exported API against the fake service: the request it
// checks strictly, the result codes of every kind of reply, and what is stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "nimbo_api.h"
#include "nimbo_config.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;

class NimboAnonLogin : public NimboTestFixture {
protected:
    NimboAnonLogin() : NimboTestFixture({"NIMBO_SERVICE_HOST"}, kPlain) {}
};

TEST_F(NimboAnonLogin, EndToEnd) {
    if (ranInAProcessOfItsOwn()) return;
    ASSERT_TRUE(
        fake_.script("1017", R"([{"uid": "U-123", "expect": {"uid": null, "userId": null, "sid": null}}])"));
    EXPECT_EQ(NimboApi::getAnonLoginInfo(), 0);
    EXPECT_NE(state().find("uid=U-123"), std::string::npos) << state();
    EXPECT_EQ(NimboConfig::getUid(), "U-123");
    struct stat st {};
    ASSERT_EQ(stat(stateFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Json::Value requests = fake_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json::Value& first = requests[0];
    EXPECT_EQ(first["method"].asString(), "POST");
    EXPECT_EQ(first["path"].asString(), "/do");
    EXPECT_TRUE(std::regex_match(first["query"].asString(), std::regex("v=3\\.1&c=1017&t=[0-9]{14}")))
        << first["query"].asString();
    const Json::Value& env = first["envelope"];
    EXPECT_EQ(env["appKey"].asString(), "wifi");
    EXPECT_EQ(env["df"].asString(), "010000000");
    EXPECT_EQ(env["osid"].asString(), "Linux");
    EXPECT_EQ(env["version"].asString(), "0.9.992");
    EXPECT_EQ(env["ua"].asString(), "apple|iPhone|x86_64|12.2|828*1792");
    EXPECT_EQ(env["imei"].asString().size(), 36u);
    EXPECT_EQ(env["appId"].asString().size(), 8u);
    EXPECT_FALSE(env.isMember("uid"));
    EXPECT_EQ(first["installdf"].asString(), "010000000");
}

TEST_F(NimboAnonLogin, IdentityOverridesReachTheEnvelope) {
    if (ranInAProcessOfItsOwn()) return;
    testsupport::ScopedEnv appId("NIMBO_APP_ID", "ABCD1234");
    testsupport::ScopedEnv device("NIMBO_DEVICE_ID", "0123456789abcdef0123456789abcdef0123");
    EXPECT_EQ(NimboApi::getAnonLoginInfo(), 0);
    Json::Value requests = fake_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["envelope"]["appId"].asString(), "ABCD1234");
    EXPECT_EQ(requests[0]["envelope"]["imei"].asString(), "0123456789abcdef0123456789abcdef0123");
}

TEST_F(NimboAnonLogin, LogHoldsNoIds) {
    if (ranInAProcessOfItsOwn()) return;
    ASSERT_TRUE(fake_.script("1017", R"([{"uid": "SECRET-UID-77"}])"));
    EXPECT_EQ(NimboApi::getAnonLoginInfo(), 0);
    std::string log = nimboLog();
    EXPECT_NE(log.find("GetAnonLoginInfo"), std::string::npos);
    EXPECT_EQ(log.find("SECRET-UID-77"), std::string::npos);
}

// One call at a time: the first stores its id before the next looks, so every later
// call finds an id stored and sends nothing.
TEST_F(NimboAnonLogin, CallsFromSeveralThreadsAreSerialised) {
    if (ranInAProcessOfItsOwn()) return;
    std::vector<std::thread> threads;
    std::vector<int> results(8, 99);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = NimboApi::getAnonLoginInfo(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), -2), 7);
    EXPECT_EQ(fake_.requests().size(), 1u);
    EXPECT_EQ(NimboConfig::getUid(), "fake-uid-0001");
}

// While an account is logged in its session id is the stored user id: the login over
// plain http would carry it in clear. A state file holding either id alone (a login
// reply without a session id, a logout whose second write failed) may hold the
// account's as well: nothing is sent and the state stays.
TEST_F(NimboAnonLogin, AccountIdsStayOffPlainHttp) {
    if (ranInAProcessOfItsOwn()) return;
    // Both keys written in each, so that none keeps the value of the state before.
    const char* const states[] = {
        "[common]\nuid=SESSION-4711\nuserId=77\nusername=ann\n",
        "[common]\nuid=\nuserId=77\nusername=ann\n",
        "[common]\nuid=SESSION-4711\nuserId=\n",
    };
    for (const char* account : states) {
        testsupport::writeFile(stateFile(), account);
        NimboConfig::initConfig();
        EXPECT_EQ(NimboApi::getAnonLoginInfo(), -2) << account;
        EXPECT_EQ(fake_.requests().size(), 0u) << account << fake_.requests().toStyledString();
        EXPECT_EQ(state(), account);
    }
    EXPECT_NE(nimboLog().find("would carry the session id over plain http"), std::string::npos) << nimboLog();
}

// Success is reported only when the id was stored: a line break in it is dropped (as
// the account login does), a settings folder that is gone makes the call fail.
TEST_F(NimboAnonLogin, SuccessMeansTheIdWasStored) {
    if (ranInAProcessOfItsOwn()) return;
    ASSERT_TRUE(fake_.script("1017", R"([{"uid": "U-1\r\nactiveStat=9\n"}, {"uid": "U-2"}])"));
    EXPECT_EQ(NimboApi::getAnonLoginInfo(), 0);
    EXPECT_NE(state().find("uid=U-1activeStat=9\n"), std::string::npos) << state();
    EXPECT_EQ(state().find("\nactiveStat="), std::string::npos) << state();
    EXPECT_EQ(NimboConfig::getUid(), "U-1activeStat=9");

    // The id forgotten again (as by a logout), then the folder gone.
    ASSERT_EQ(NimboConfig::setUid(""), 0);
    std::string folder = tmp_.path() + "/.config/tavrin";
    ASSERT_EQ(unlink(stateFile().c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    EXPECT_EQ(NimboApi::getAnonLoginInfo(), -1);
}

// A reply that keeps coming, slowly enough never to look stalled, is cut off by the
// overall limit of a call; the call lock is free again for the next call.
TEST_F(NimboAnonLogin, DrippingReplyIsBounded) {
    if (ranInAProcessOfItsOwn()) return;
    ASSERT_TRUE(fake_.script("1017", R"([{"kind": "drip", "interval": 0.25, "uid": "U-drip"},
                                          {"uid": "U-next"}])"));
    {
        // The short limit for the dripping call only: a busy machine can take
        // seconds over the next one.
        testsupport::ScopedEnv limit("NIMBO_CALL_TIMEOUT", "2");
        int rc = NimboApi::getAnonLoginInfo();
        EXPECT_TRUE(rc == -1 || rc == -2) << rc;
    }
    EXPECT_EQ(state().find("uid=U-drip"), std::string::npos) << state();
    EXPECT_EQ(NimboApi::getAnonLoginInfo(), 0);
    EXPECT_EQ(NimboConfig::getUid(), "U-next");
}

// Every kind of reply and the result code it must give; status is examined first.
struct ReplyCase {
    const char* name;
    const char* replies;  // null: nothing listens
    int result;
    const char* storedUid;  // null: no uid may be stored
    bool stalls = false;    // the service goes silent and the exchange is given up
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class NimboAnonLoginResult : public NimboAnonLogin, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NimboAnonLoginResult, Code) {
    if (ranInAProcessOfItsOwn()) return;
    const ReplyCase& c = GetParam();
    std::unique_ptr<testsupport::ScopedEnv> stall;
    if (c.stalls) stall = std::make_unique<testsupport::ScopedEnv>("NIMBO_LOW_SPEED_TIME", "1");
    std::unique_ptr<testsupport::ScopedEnv> unreachable;
    if (c.replies) {
        ASSERT_TRUE(fake_.script("1017", c.replies));
    } else {
        unreachable = std::make_unique<testsupport::ScopedEnv>("NIMBO_SERVICE_HOST", "127.0.0.1:1");
    }
    EXPECT_EQ(NimboApi::getAnonLoginInfo(), c.result);
    if (c.storedUid) {
        EXPECT_NE(state().find(std::string("uid=") + c.storedUid + "\n"), std::string::npos) << state();
    } else {
        EXPECT_EQ(state().find("uid="), std::string::npos) << state();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NimboAnonLoginResult,
    ::testing::Values(
        ReplyCase{"Unreachable", nullptr, -2, nullptr}, ReplyCase{"Success", R"([{"uid": "U1"}])", 0, "U1"},
        ReplyCase{"SuccessWithoutUserInfo", R"([{"uid": null}])", 0, ""},
        ReplyCase{"ServiceErrorCode", R"([{"retCode": "100234", "desc": "refused", "uid": "U1"}])", 100234,
                  nullptr},
        ReplyCase{"Status500WithValidBody", R"([{"kind": "status500", "uid": "U1"}])", -2, nullptr},
        ReplyCase{"Status404WithValidBody", R"([{"status": 404, "uid": "U1"}])", -2, nullptr},
        ReplyCase{"Empty200", R"([{"kind": "empty200"}])", -1, nullptr},
        ReplyCase{"Undecodable", R"([{"kind": "unparsable"}])", -1, nullptr},
        ReplyCase{"Garbage", R"([{"kind": "garbage"}])", -1, nullptr},
        ReplyCase{"EmptyGzip", R"([{"kind": "empty_gzip"}])", -1, nullptr},
        ReplyCase{"WrongKey", R"([{"kind": "wrong_key"}])", -1, nullptr},
        ReplyCase{"NonNumericCode", R"([{"retCode": "E12", "uid": "U1"}])", -1, nullptr},
        ReplyCase{"EmptyCode", R"([{"retCode": "", "uid": "U1"}])", -1, nullptr},
        ReplyCase{"GzipBomb", R"([{"kind": "bomb"}])", -1, nullptr},
        ReplyCase{"Redirect", R"([{"kind": "redirect"}])", -2, nullptr},
        ReplyCase{"Dropped", R"([{"kind": "drop"}])", -2, nullptr},
        ReplyCase{"Hang", R"([{"kind": "hang"}])", -2, nullptr, true}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

}  // namespace
