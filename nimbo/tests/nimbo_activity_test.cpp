// The activity report against the fake service: the JSON record it sends, the day
// interval and activity bitmask, which control values it stores, and that a failed
// report leaves "nimbo.ini" untouched.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <ostream>
#include <regex>
#include <string>

#include "full_disk.h"
#include "nimbo_api.h"
#include "nimbo_config.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "test_support.h"
#include "zq_active_log.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;

// Local noon `days` calendar days before the day of `from` (after it when negative).
time_t noonDaysBefore(time_t from, int days) {
    tm parts{};
    localtime_r(&from, &parts);
    parts.tm_mday -= days;
    parts.tm_hour = 12;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

class NimboActivity : public NimboTestFixture {
protected:
    NimboActivity() : NimboTestFixture({"NIMBO_LOG_HOST"}, kTls) {}
    void writeState(const std::string& text) {
        testsupport::writeFile(stateFile(), text);
        NimboConfig::initConfig();
    }
    Json::Value onlyRequest() {
        Json::Value requests = fake_.requests();
        EXPECT_EQ(requests.size(), 1u) << requests.toStyledString();
        return requests.size() == 1 ? requests[0] : Json::Value();
    }
};

TEST_F(NimboActivity, RecordAndEnvelope) {
    if (ranInAProcessOfItsOwn()) return;
    writeState("[common]\nuid=U-9\n");
    time_t before = time(nullptr);
    EXPECT_EQ(NimboApi::updateActiveInfo(), 0);
    Json::Value request = onlyRequest();
    EXPECT_EQ(request["path"].asString(), "/do");
    // The envelope's user id is the account's session id while one is logged in.
    EXPECT_TRUE(request["tls"].asBool());
    EXPECT_TRUE(std::regex_match(request["query"].asString(), std::regex("v=3\\.1&c=1018&t=[0-9]{14}")));
    const Json::Value& env = request["envelope"];
    EXPECT_EQ(env.getMemberNames().size(), 5u) << env.toStyledString();
    EXPECT_EQ(env["df"].asString(), "010000000");
    EXPECT_EQ(env["osid"].asString(), "Linux");
    EXPECT_EQ(env["version"].asString(), "0.9.992");
    EXPECT_EQ(env["uid"].asString(), "U-9");

    const Json::Value& a = request["activity"];
    EXPECT_EQ(a["defimepkg"].asString(), "Linux输入法");
    EXPECT_EQ(a["actdf"].asString(), "01010001");
    EXPECT_EQ(a["actver"].asString(), "0.9.992");
    EXPECT_TRUE(std::regex_match(a["stm"].asString(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}.*")))
        << a["stm"].asString();
    EXPECT_EQ(a["days"].asString(), "0");
    EXPECT_EQ(a["activestat"].asString(), "1");
    EXPECT_EQ(a["defimestat"].asString(), "1");
    EXPECT_EQ(a["isdefime"].asString(), "true");
    EXPECT_EQ(a["opkbdstat"].asString(), "0");
    EXPECT_EQ(a["opsetstat"].asString(), "1");
    EXPECT_EQ(a["realtimelog"].asString(), "1");

    EXPECT_EQ(NimboConfig::getActiveStat(), 1);
    EXPECT_GE(NimboConfig::getActiveTime(), static_cast<long>(before));
    EXPECT_LE(NimboConfig::getActiveTime(), static_cast<long>(time(nullptr)));
}

// The day interval and the bitmask that a stored report leads to.
struct DaysCase {
    const char* name;
    int daysAgo;  // -1: nothing stored
    int storedStat;
    const char* days;
    const char* activestat;
};

void PrintTo(const DaysCase& c, std::ostream* os) { *os << c.name; }

class NimboActivityDays : public NimboActivity, public ::testing::WithParamInterface<DaysCase> {};

TEST_P(NimboActivityDays, Sent) {
    if (ranInAProcessOfItsOwn()) return;
    const DaysCase& c = GetParam();
    const time_t now = time(nullptr);
    if (c.daysAgo >= 0)
        writeState("[common]\nuid=U\nactiveTime=" +
                   std::to_string(static_cast<long long>(noonDaysBefore(now, c.daysAgo))) +
                   "\nactiveStat=" + std::to_string(c.storedStat) + "\n");
    else
        writeState("[common]\nuid=U\n");
    EXPECT_EQ(NimboApi::updateActiveInfo(), 0);
    // The interval counts to the day of the report, which it stores: a report
    // made past midnight rightly counts one more.
    const time_t reported = static_cast<time_t>(NimboConfig::getActiveTime());
    if (c.daysAgo >= 0 && noonDaysBefore(reported, 0) != noonDaysBefore(now, 0))
        GTEST_SKIP() << "ran across midnight";
    Json::Value request = onlyRequest();
    EXPECT_EQ(request["activity"]["days"].asString(), c.days);
    EXPECT_EQ(request["activity"]["activestat"].asString(), c.activestat);
    EXPECT_EQ(std::to_string(NimboConfig::getActiveStat()), c.activestat);
}

INSTANTIATE_TEST_SUITE_P(Cases, NimboActivityDays,
                         ::testing::Values(DaysCase{"None", -1, 0, "0", "1"},
                                           DaysCase{"Yesterday", 1, 5, "1", "11"},
                                           DaysCase{"TwoDays", 2, 5, "2", "21"},
                                           DaysCase{"FortyDays", 40, 5, "40", "1"},
                                           DaysCase{"StoredZeroStat", 3, 0, "3", "1"}),
                         [](const ::testing::TestParamInfo<DaysCase>& info) { return info.param.name; });

// The arithmetic alone, at the edges that a shift can hit.
struct StatCase {
    int stored;
    long days;
    int expected;
};

TEST(NimboActivityStat, NeverOverflows) {
    const StatCase cases[] = {
        {0, 0, 1},
        {1, 0, 2},
        {1, 1, 3},
        {5, 2, 21},
        {1, 30, (1 << 30) + 1},
        {1, 31, 1},  // bit 31 would turn the stored value negative
        {1, 32, 1},
        {0x7fffffff, 64, 1},
        {-1, 1, 0x7fffffff},  // a corrupt negative value is read as its low 31 bits
        {0x7fffffff, 1, 0x7fffffff},
        {3, -5, 1},
    };
    for (const StatCase& c : cases)
        EXPECT_EQ(CZqActiveLog::nextActiveStat(c.stored, c.days), c.expected) << c.stored << " << " << c.days;
}

TEST(NimboActivityDaysInterval, CalendarDays) {
    const time_t now = noonDaysBefore(time(nullptr), 0);
    EXPECT_EQ(CZqActiveLog::dayInterval(0, now), 0);
    EXPECT_EQ(CZqActiveLog::dayInterval(static_cast<int64_t>(noonDaysBefore(now, 1)), now), 1);
    EXPECT_EQ(CZqActiveLog::dayInterval(static_cast<int64_t>(noonDaysBefore(now, 400)), now), 400);
    // Clock went back: the stored report lies in the future.
    EXPECT_EQ(CZqActiveLog::dayInterval(static_cast<int64_t>(now) + 5 * 86400, now), 0);
    // Past 2038 the 64-bit time still counts days. At local noon, so that the
    // hour added stays within the day in every time zone.
    const time_t y2040 = noonDaysBefore(2208988800, 0);  // about 2040-01-01
    EXPECT_EQ(CZqActiveLog::dayInterval(y2040, static_cast<int64_t>(noonDaysBefore(y2040, -10)) + 3600), 10);
}

TEST_F(NimboActivity, ActiveTimeBeyond2038IsRead) {
    if (ranInAProcessOfItsOwn()) return;
    // A stored time after 2038 must not wrap into the past (days would then be huge).
    writeState("[common]\nuid=U\nactiveTime=4102444800\nactiveStat=3\n");  // 2100-01-01
    EXPECT_EQ(NimboConfig::getActiveTime(), 4102444800L);
    EXPECT_EQ(NimboApi::updateActiveInfo(), 0);
    EXPECT_EQ(onlyRequest()["activity"]["days"].asString(), "0");
}

TEST_F(NimboActivity, ControlGroups) {
    if (ranInAProcessOfItsOwn()) return;
    writeState("[common]\nuid=U-1\ndate=2001-01-01\ndate_cnt=7\nnickname=nick\n");
    ASSERT_TRUE(fake_.script("1018", R"([{"config": [
        {"code": "oplog_upload", "ctrls": [["a", "1"]]},
        {"code": "statlog_x", "ctrls": [["b", "2"]]},
        {"code": "cfg", "ctrls": [["c", "3"], ["a", "4"]]},
        {"code": "xoplog_", "ctrls": [["d", "5"], ["k", "old"]]},
        {"code": "later", "ctrls": [["k", "new"]]},
        {"code": "evil", "ctrls": [["uid", "HIJACK"], ["date", "2099-01-01"], ["date_cnt", "0"],
                                   ["activeStat", "99"], ["nickname", "x"], ["bad\nkey", "1"],
                                   ["[service]", "1"], ["e", "two\nlines"], ["f", "ok"]]}
    ]}])"));
    EXPECT_EQ(NimboApi::updateActiveInfo(), 0);
    std::string text = state();
    for (const char* line : {"a=4\n", "c=3\n", "d=5\n", "k=new\n", "f=ok\n", "uid=U-1\n", "date=2001-01-01\n",
                             "date_cnt=7\n", "nickname=nick\n", "activeStat=1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
    // Whole keys, not bare figures: the stored activeTime holds any four digits at some second.
    for (const char* absent : {"b=", "a=1", "HIJACK", "date=2099", "bad", "[service]", "two", "lines"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << " stored in\n" << text;
}

TEST_F(NimboActivity, SuccessWithoutConfigStoresTimeAndStat) {
    if (ranInAProcessOfItsOwn()) return;
    writeState("[common]\nuid=U\n");
    EXPECT_EQ(NimboApi::updateActiveInfo(), 0);
    EXPECT_NE(state().find("activeStat=1\n"), std::string::npos) << state();
    EXPECT_NE(state().find("activeTime="), std::string::npos) << state();
}

// A log host that speaks plain http only gets no report at all: the report goes over
// TLS or not at all.
TEST_F(NimboActivity, PlainListenerGetsNoReport) {
    if (ranInAProcessOfItsOwn()) return;
    writeState("[common]\nuid=SESSION-1\nuserId=7\n");
    testsupport::ScopedEnv plain("NIMBO_LOG_HOST", fake_.httpHost().c_str());
    EXPECT_EQ(NimboApi::updateActiveInfo(), -2);
    EXPECT_EQ(fake_.requests().size(), 0u) << fake_.requests().toStyledString();
}

// On a full disk no report is sent: one that the service counted and this
// machine could not record would count the day again with the next report.
TEST_F(NimboActivity, AFullDiskSendsNoReport) {
    if (ranInAProcessOfItsOwn()) return;
    const std::string before = "[common]\nuid=U-1\nactiveTime=1000\nactiveStat=3\n";
    writeState(before);
    testsupport::FullDisk disk(tmp_.path() + "/.config/tavrin", 0);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    EXPECT_EQ(NimboApi::updateActiveInfo(), NimboApi::kNotStored);
    EXPECT_EQ(fake_.requests().size(), 0u) << fake_.requests().toStyledString();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(NimboConfig::getActiveStat(), 3);
    EXPECT_NE(nimboLog().find("no room to record a report"), std::string::npos) << nimboLog();
}

// Failures: the code, and "nimbo.ini" byte for byte as it was.
struct FailCase {
    const char* name;
    const char* replies;  // null: nothing listens
    int result;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class NimboActivityFailure : public NimboActivity, public ::testing::WithParamInterface<FailCase> {};

TEST_P(NimboActivityFailure, StateUntouched) {
    if (ranInAProcessOfItsOwn()) return;
    const FailCase& c = GetParam();
    const std::string before = "[common]\nuid=U-1\nactiveTime=1000\nactiveStat=3\nx=y\n";
    writeState(before);
    std::unique_ptr<testsupport::ScopedEnv> unreachable;
    if (c.replies)
        ASSERT_TRUE(fake_.script("1018", c.replies));
    else
        unreachable = std::make_unique<testsupport::ScopedEnv>("NIMBO_LOG_HOST", "127.0.0.1:1");
    EXPECT_EQ(NimboApi::updateActiveInfo(), c.result);
    EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NimboActivityFailure,
    ::testing::Values(FailCase{"Unreachable", nullptr, -2},
                      FailCase{"Status500",
                               R"([{"kind": "status500", "config": [{"code": "c", "ctrls": [["x", "z"]]}]}])",
                               -2},
                      FailCase{"ServiceCode",
                               R"([{"retCode": "100200", "config": [{"code": "c", "ctrls": [["x", "z"]]}]}])",
                               100200},
                      FailCase{"Empty200", R"([{"kind": "empty200"}])", -1},
                      FailCase{"Garbage", R"([{"kind": "garbage"}])", -1},
                      FailCase{"Unparsable", R"([{"kind": "unparsable"}])", -1}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return info.param.name; });

}  // namespace
