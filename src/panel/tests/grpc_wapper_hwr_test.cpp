// The handwriting panel's commands through the dispatcher, the real
// recognition library and the engine, answered to a real IPC client that
// records what it is sent. Commands run on the test's thread one after another,
// so the first reply the client reads also tells that nothing was sent for the
// commands before it.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "glyphkit/glyphkit.h"
#include "grpc_wapper.h"
#include "imeconfmgr.h"
#include "imeipccommands.h"
#include "ipc_test_client.h"
#include "main_thread_queue.h"
#include "test_support.h"

// Each test runs against the shared static wapper with its server started, a client logged in as
// the handwriting panel, and `e` handed over through setOrrEngineInst.
class GrpcWapperHwrTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // homeEnv_ and displayEnv_ are members, constructed with the fixture before SetUp runs, so
        // the server is started and its port read with the test's HOME and no DISPLAY.
        wapper()->StartServer();
        const int port = ImeConfMgr::instance().loadLocalPort();
        ASSERT_GT(port, 0);
        client_.reset(new ipctest::IpcTestClient(port));
        // Replies addressed to kClientHwr reach this client, and the tests read them in the order
        // they were sent.
        ASSERT_TRUE(client_->loginAndSync(imeipc::kClientHwr));
        wapper()->setOrrEngineInst(&e);
    }
    void TearDown() override {
        // Cleared before the base teardown because the wapper outlives every test and must not
        // keep the address of this fixture's `e`.
        wapper()->setOrrEngineInst(nullptr);
        EngineTest::TearDown();
    }

    // Never destroyed: the server's threads may call it until the process ends.
    static GrpcWapper* wapper() {
        static GrpcWapper* w = new GrpcWapper;
        return w;
    }
    // As the router hands a message of the handwriting panel over.
    static void notify(const std::string& command, const std::string& data, const ImeGrpcParam& params) {
        ImeParamsBody msg(imeipc::kClientHwr, command, params, data, false, 0, "", false);
        // Because initialisation is retried on every message while not ready, a test that released
        // the engine gets it back with its next message.
        if (!wapper()->hwrReady()) wapper()->InitHwrEngine();
        wapper()->onNotifyHwr(msg);
    }
    Ime::ImeParam reply() {
        Ime::ImeParam r;
        EXPECT_TRUE(client_->read(&r));
        return r;
    }
    static std::map<std::string, std::string> params(const Ime::ImeParam& r) {
        return std::map<std::string, std::string>(r.params().begin(), r.params().end());
    }

    testsupport::ScopedEnv homeEnv_{"HOME", home.path().c_str()};
    // No key may reach a real desktop from a test.
    testsupport::ScopedEnv displayEnv_{"DISPLAY", nullptr};
    std::unique_ptr<ipctest::IpcTestClient> client_;
};

namespace {

// The points JSON exactly as the panel builds it.
std::string pointsJson(const std::vector<std::vector<std::pair<int, int>>>& strokes) {
    // Each stroke's points are followed by a {-1,-1} stroke end, the last stroke included; for
    // {{{1,2}}} the result is {"points": [{"x":1, "y":2},{"x":-1,"y":-1}]}.
    std::string s = "{\"points\": [";
    bool first = true;
    for (const auto& stroke : strokes) {
        for (const auto& p : stroke) {
            s += (first ? "" : ",") + std::string("{\"x\":") + std::to_string(p.first) +
                 ", \"y\":" + std::to_string(p.second) + "}";
            first = false;
        }
        s += ",{\"x\":-1,\"y\":-1}";
    }
    return s + "]}";
}

std::vector<std::pair<int, int>> line(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> v;
    // Eleven points from start to end inclusive, using integer division; line(30, 135, 270, 135)
    // steps x by 24 (30, 54, ..., 270) at y 135.
    for (int i = 0; i <= 10; ++i) v.push_back({x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10});
    return v;
}

// 十 in a 300-pixel square, as the single-character page would send it.
const std::vector<std::pair<int, int>> SHI_ACROSS = line(30, 135, 270, 135);
const std::vector<std::pair<int, int>> SHI_DOWN = line(150, 30, 150, 270);

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string err;
    // A reply that is not JSON fails here without stopping the test, and the caller's checks on
    // the returned value then report the mismatch.
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << text;
    return v;
}

// No band and no "online" parameter, so requests with only these parameters are handled as
// offline.
const ImeGrpcParam SINGLE = {{imeipc::kParamRecogManner, imeipc::kRecogMannerSingle}};

}  // namespace

TEST_F(GrpcWapperHwrTest, OfflineProcessRepliesWordsWithPinyin) {
    // The panel numbers its requests and matches the replies by that number.
    notify(imeipc::kCmdProcess, pointsJson({SHI_ACROSS, SHI_DOWN}),
           {{"recogManner", "4096"}, {"request", "7"}});
    EXPECT_TRUE(wapper()->hwrReady());
    const Ime::ImeParam r = reply();
    EXPECT_EQ(imeipc::kServerName, r.clientname());
    EXPECT_EQ(imeipc::kCmdProcess, r.command());
    // Successful results come back with response false, while the refused requests in
    // HwrProcessErrors come back with response true.
    EXPECT_FALSE(r.response());
    EXPECT_EQ(0, r.errcode());
    EXPECT_EQ("", r.errstr());
    const std::map<std::string, std::string> expected = {{"recogManner", "4096"}, {"request", "7"}};
    EXPECT_EQ(expected, params(r));
    // jsoncpp's compact form: no spaces, one line feed at the end.
    ASSERT_EQ('\n', r.data().back());
    // Position 0 means the data starts with 十, read as "shi", as the first candidate.
    EXPECT_EQ(0u, r.data().find("{\"results\":[{\"pinyin\":\"shi\",\"word\":\"十\"}")) << r.data();
    const Json::Value results = parse(r.data())["results"];
    EXPECT_GT(results.size(), 1u);
    EXPECT_LE(results.size(), 10u);
    // The session of an offline request is closed again.
    EXPECT_FALSE(wapper()->isStart());
}

// errcode is -1 where the request is refused before recognition, and the library's own code where
// the library refuses it; errstr is the exact text the panel is sent.
struct ErrorCase {
    const char* name;
    std::string data;
    ImeGrpcParam params;
    std::string errstr;
    int errcode;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class HwrProcessErrors : public GrpcWapperHwrTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(HwrProcessErrors, ReplyWithCodeAndText) {
    const ErrorCase& c = GetParam();
    notify(imeipc::kCmdProcess, c.data, c.params);
    const Ime::ImeParam r = reply();
    EXPECT_EQ(imeipc::kCmdProcess, r.command());
    EXPECT_TRUE(r.response());
    EXPECT_EQ(c.errcode, r.errcode());
    EXPECT_EQ(c.errstr, r.errstr());
    // A refused request carries no data but still echoes every parameter it came with.
    EXPECT_EQ("", r.data());
    const std::map<std::string, std::string> expected(c.params.begin(), c.params.end());
    EXPECT_EQ(expected, params(r));
    // The dispatcher keeps serving.
    notify(imeipc::kCmdProcess, pointsJson({SHI_ACROSS, SHI_DOWN}), SINGLE);
    EXPECT_FALSE(reply().response());
}

// Defined after SHI_ACROSS and SHI_DOWN in the same file, so those are already built when it is
// initialised; static initialisation follows definition order within a translation unit.
const std::string SHI = pointsJson({SHI_ACROSS, SHI_DOWN});
// points_not_a_list and not_an_object reach "Empty points" because readPoints yields no points for
// them. manner_out_of_range exceeds INT_MAX. band_without_right has "left", so a band is read and
// its missing side is reported.
const ErrorCase ERROR_CASES[] = {
    {"not_json", "points: none", SINGLE, "Failed to parse json string", -1},
    {"empty_points", "{\"points\": []}", SINGLE, "Empty points", -1},
    {"no_points", "{}", SINGLE, "Empty points", -1},
    {"points_not_a_list", "{\"points\": 7}", SINGLE, "Empty points", -1},
    {"not_an_object", "[1, 2]", SINGLE, "Empty points", -1},
    {"offline_without_manner", SHI, {}, "missing parameter recogManner", -1},
    {"manner_not_a_number",
     SHI,
     {{"recogManner", "single"}},
     "parameter recogManner is not a decimal integer",
     -1},
    {"manner_with_junk",
     SHI,
     {{"recogManner", "4096x"}},
     "parameter recogManner is not a decimal integer",
     -1},
    {"manner_out_of_range",
     SHI,
     {{"recogManner", "99999999999"}},
     "parameter recogManner is out of range",
     -1},
    {"band_without_right",
     SHI,
     {{"recogManner", "8193"}, {"online", "1"}, {"left", "0"}, {"top", "0"}, {"bottom", "9"}},
     "missing parameter right",
     -1},
    // No ink at all: the writing area of no point is empty and the library refuses it.
    {"only_stroke_ends", "{\"points\": [{\"x\":-1,\"y\":-1}]}", SINGLE, "Failed to process",
     GLYR_ERROR_INVALID_ARG},
};
INSTANTIATE_TEST_SUITE_P(Table, HwrProcessErrors, ::testing::ValuesIn(ERROR_CASES),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(GrpcWapperHwrTest, WrongJsonTypeIsReportedWithItsDescription) {
    // A string where x should be a number, so the reply's text comes from the exception raised
    // while reading the points, not from the generic recognition failure.
    notify(imeipc::kCmdProcess, "{\"points\": [{\"x\":\"left\",\"y\":1}]}", SINGLE);
    const Ime::ImeParam r = reply();
    EXPECT_TRUE(r.response());
    EXPECT_EQ(-1, r.errcode());
    EXPECT_FALSE(r.errstr().empty());
    EXPECT_NE("Failed to process", r.errstr());
}

TEST_F(GrpcWapperHwrTest, OnlineBandOpensSessionLaterRequestsFeedIt) {
    // Its "left" makes this request carry a band, which opens an online session. The follow-up
    // request has no "left", so no band is read and its stroke is added to that session.
    const ImeGrpcParam band = {{"recogManner", "8193"}, {"online", "1"},  {"left", "0"}, {"top", "0"},
                               {"right", "900"},        {"bottom", "300"}};
    notify(imeipc::kCmdProcess, pointsJson({SHI_ACROSS}), band);
    EXPECT_FALSE(reply().response());
    EXPECT_TRUE(wapper()->isStart());
    // Only the new stroke: the session still holds the first one.
    notify(imeipc::kCmdProcess, pointsJson({SHI_DOWN}), {{"recogManner", "8193"}, {"online", "1"}});
    const Ime::ImeParam r = reply();
    EXPECT_FALSE(r.response());
    // Only after the second stroke does the session hold both strokes, giving 十 as the first
    // candidate.
    EXPECT_EQ("十", parse(r.data())["results"][0]["word"].asString()) << r.data();
    EXPECT_TRUE(wapper()->isStart());
    // An offline request closes the line first.
    notify(imeipc::kCmdProcess, SHI, SINGLE);
    EXPECT_FALSE(reply().response());
    EXPECT_FALSE(wapper()->isStart());
}

TEST_F(GrpcWapperHwrTest, NoCandidateGivesNull) {
    const ImeGrpcParam band = {{"recogManner", "4096"}, {"online", "1"},  {"left", "0"}, {"top", "0"},
                               {"right", "300"},        {"bottom", "300"}};
    // Unlike only_stroke_ends, which has no band and is refused, this request brings its band, so
    // it is accepted, yields no candidate, and the reply is "null" with a line feed.
    notify(imeipc::kCmdProcess, "{\"points\": [{\"x\":-1,\"y\":-1}]}", band);
    const Ime::ImeParam r = reply();
    EXPECT_FALSE(r.response());
    EXPECT_EQ(0, r.errcode());
    EXPECT_EQ("null\n", r.data());
    // The online request leaves a session open on the shared wapper, so it is reset before the
    // next test.
    wapper()->resetHwr();
}

struct AssociationCase {
    const char* name;
    std::string word;
    bool withEngine;
    bool response;
    int errcode;
    std::string errstr;
    // The reply's data must start with dataPrefix; an empty prefix means the data must be empty.
    std::string dataPrefix;
};

void PrintTo(const AssociationCase& c, std::ostream* os) { *os << c.name; }

class HwrAssociation : public GrpcWapperHwrTest, public ::testing::WithParamInterface<AssociationCase> {};

TEST_P(HwrAssociation, Replies) {
    const AssociationCase& c = GetParam();
    // Cleared only for before_engine; TearDown clears it again and the next SetUp hands `e` back.
    if (!c.withEngine) wapper()->setOrrEngineInst(nullptr);
    const ImeGrpcParam echoed = {{"recogManner", "8193"}, {"any", "thing"}};
    notify(imeipc::kCmdWordAssociation, c.word, echoed);
    const Ime::ImeParam r = reply();
    EXPECT_EQ(imeipc::kCmdWordAssociation, r.command());
    EXPECT_EQ(c.response, r.response());
    EXPECT_EQ(c.errcode, r.errcode());
    EXPECT_EQ(c.errstr, r.errstr());
    EXPECT_EQ(0u, r.data().find(c.dataPrefix)) << r.data();
    // find of an empty prefix always gives 0, so the empty case needs this separate check.
    if (c.dataPrefix.empty()) {
        EXPECT_EQ("", r.data());
    }
    const std::map<std::string, std::string> expected(echoed.begin(), echoed.end());
    EXPECT_EQ(expected, params(r));
}

// Both spellings of the word give 人 with pinyin ren first; without `e` the request is refused with
// -1 and no data.
INSTANTIATE_TEST_SUITE_P(
    Table, HwrAssociation,
    ::testing::Values(AssociationCase{"empty_word", "", true, false, 0, "", "{\"results\": []}"},
                      AssociationCase{"simplified", "中国", true, false, 0, "",
                                      "{\"results\":[{\"pinyin\":\"ren\",\"word\":\"人\"}"},
                      AssociationCase{"traditional", "中國", true, false, 0, "",
                                      "{\"results\":[{\"pinyin\":\"ren\",\"word\":\"人\"}"},
                      AssociationCase{"before_engine", "中国", false, true, -1, "Failed to WordAssociation",
                                      ""}),
    [](const ::testing::TestParamInfo<AssociationCase>& i) { return std::string(i.param.name); });

TEST_F(GrpcWapperHwrTest, EmptyAssociationIsExactText) {
    notify(imeipc::kCmdWordAssociation, "", {});
    // Compared whole because, unlike the compact results, this text has a space after the colon,
    // exactly as in kNoResults.
    EXPECT_EQ("{\"results\": []}", reply().data());
}

TEST_F(GrpcWapperHwrTest, KeysAndCommitsAreNeverAnswered) {
    const struct {
        const char* command;
        ImeGrpcParam params;
    } silent[] = {
        {imeipc::kCmdCommit, {{"str", "fake_enter"}}},
        {imeipc::kCmdCommit, {{"str", "fake_backspace"}}},
        {imeipc::kCmdCommit, {{"str", "你好"}}},
        {imeipc::kCmdCommit, {}},
        {imeipc::kCmdFakeKey, {{"str", "left"}}},
        {imeipc::kCmdFakeKey, {{"str", "enter"}}},
        {imeipc::kCmdFakeKey, {}},
        {"unknownCommand", {{"str", "x"}}},
    };
    // Commit and fakekey messages are never answered, whether the text names a key (fake_enter),
    // is ordinary text, names a key FAKE_KEYS lacks (enter) or is missing; an unknown command is
    // not answered either.
    for (const auto& s : silent) notify(s.command, "", s.params);
    // Another input method is current: nothing is queued for fcitx.
    EXPECT_EQ(0u, MainThreadQueue::instance().pending());
    notify(imeipc::kCmdWordAssociation, "", {});
    const Ime::ImeParam r = reply();
    EXPECT_EQ(imeipc::kCmdWordAssociation, r.command()) << "a command before it was answered";
}

TEST_F(GrpcWapperHwrTest, ReleaseOnlyWhenReady) {
    wapper()->releaseHwrEngine();  // not ready yet: nothing to do
    EXPECT_EQ(0, wapper()->InitHwrEngine());
    EXPECT_TRUE(wapper()->hwrReady());
    EXPECT_EQ(0, wapper()->InitHwrEngine());  // already ready
    wapper()->releaseHwrEngine();
    EXPECT_FALSE(wapper()->hwrReady());
    EXPECT_EQ(nullptr, wapper()->hwrEngine());
    // The next message of the panel initialises again.
    notify(imeipc::kCmdProcess, SHI, SINGLE);
    EXPECT_FALSE(reply().response());
}

TEST_F(GrpcWapperHwrTest, RoutedFromOnNotifyInitialisingFirst) {
    ImeParamsBody msg(imeipc::kClientHwr, imeipc::kCmdProcess, SINGLE, SHI, false, 0, "", false);
    // onNotify gets the message directly, without the fixture's InitHwrEngine call, so the
    // readiness checked next comes from onNotify itself.
    wapper()->onNotify(msg);
    EXPECT_TRUE(wapper()->hwrReady());
    const Ime::ImeParam r = reply();
    EXPECT_FALSE(r.response());
    EXPECT_EQ("十", parse(r.data())["results"][0]["word"].asString());
}
