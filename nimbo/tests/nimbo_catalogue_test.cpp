// The cloud-dictionary catalogue through the exported API against the fake service:
// the fields each query sends, how replies map onto the records, failures that leave
// the caller's record alone, and plain downloads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "nimbo_api.h"
#include "nimbo_config.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;

// Every catalogue query goes to the resource host over TLS. The stored uid U-7 is what each
// envelope must carry.
class NimboCatalogue : public NimboTestFixture {
protected:
    NimboCatalogue() : NimboTestFixture({"NIMBO_RESOURCE_HOST"}, kTls, "[common]\nuid=U-7\n") {}
    // Checks the newest recorded request against the shape every catalogue query shares and
    // returns it. The shape is the command, the /resource/do path, TLS, protocol 3.0 in the query
    // where login and activity use 3.1, and an envelope of exactly five members. When nothing was
    // recorded, the check fails and a null value comes back.
    Json::Value lastRequest(const char* cmd) {
        Json::Value requests = fake_.requests();
        EXPECT_GT(requests.size(), 0u);
        if (requests.empty()) return Json::Value();
        const Json::Value& r = requests[requests.size() - 1];
        EXPECT_EQ(r["cmd"].asString(), cmd);
        EXPECT_EQ(r["path"].asString(), "/resource/do");
        EXPECT_TRUE(r["tls"].asBool());
        EXPECT_TRUE(std::regex_match(r["query"].asString(),
                                     std::regex(std::string("v=3\\.0&c=") + cmd + "&t=[0-9]{14}")));
        EXPECT_EQ(r["envelope"]["uid"].asString(), "U-7");
        EXPECT_EQ(r["envelope"].getMemberNames().size(), 5u) << r["envelope"].toStyledString();
        return r;
    }
    static std::vector<std::string> ids(const ZqThesaurusResponse& resp) {
        std::vector<std::string> out;
        for (const ZqThesaurusResInfo& info : resp.resVec) out.push_back(info.id);
        return out;
    }
};

// RES_GAME is sent as catPath 6. The scripted default reply holds a page with isEnd set.
TEST_F(NimboCatalogue, PageOfASubject) {
    if (ranInAProcessOfItsOwn()) return;
    ZqThesaurusRequest req;
    req.moreid = "0";
    req.size = "10";
    req.resType = RES_GAME;
    ZqThesaurusResponse resp;
    EXPECT_EQ(NimboApi::getThesaurus(req, resp), 0);
    Json::Value r = lastRequest("100807");
    EXPECT_EQ(r["moreId"].asString(), "0");
    EXPECT_EQ(r["size"].asString(), "10");
    EXPECT_EQ(r["catPath"].asString(), "6");
    // Two categories in reply order, sub-categories left out, no version in a page.
    EXPECT_EQ(ids(resp), (std::vector<std::string>{"567", "568", "569"}));
    EXPECT_EQ(resp.isEnd, 1);
    ASSERT_EQ(resp.resVec.size(), 3u);
    EXPECT_EQ(resp.resVec[0].name, "网络游戏");
    EXPECT_EQ(resp.resVec[0].version, "");
    EXPECT_EQ(resp.resVec[0].wordCount, "1200");
    EXPECT_NE(resp.resVec[0].linkUrl.find("/dict/567.zip"), std::string::npos);
    EXPECT_NE(resp.resVec[0].backupLinkUrl.find("/dict/567.zip?backup=1"), std::string::npos);

    // Empty texts are still sent; a reply without isEnd gives 0.
    req.moreid = "";
    req.size = "";
    req.resType = RES_DEFAULT;
    ASSERT_TRUE(fake_.script("100807", R"([{"isEnd": null}])"));
    EXPECT_EQ(NimboApi::getThesaurus(req, resp), 0);
    r = lastRequest("100807");
    EXPECT_TRUE(r["moreId"].isString());
    EXPECT_EQ(r["moreId"].asString(), "");
    EXPECT_TRUE(r["size"].isString());
    // RES_DEFAULT is sent as catPath 9999.
    EXPECT_EQ(r["catPath"].asString(), "9999");
    EXPECT_EQ(resp.isEnd, 0);
    EXPECT_TRUE(resp.resVec.empty());
}

// The ids travel in the caller's order and come back in that order. Unlike a page, a lookup fills
// in the version.
TEST_F(NimboCatalogue, LookupById) {
    if (ranInAProcessOfItsOwn()) return;
    std::vector<std::string> wanted = {"701", "567"};
    ZqThesaurusResponse resp;
    EXPECT_EQ(NimboApi::getThesaurusRes(wanted, resp), 0);
    Json::Value r = lastRequest("100818");
    ASSERT_EQ(r["resIds"].size(), 2u);
    EXPECT_EQ(r["resIds"][0].asString(), "701");
    EXPECT_EQ(r["resIds"][1].asString(), "567");
    EXPECT_EQ(ids(resp), (std::vector<std::string>{"701", "567"}));
    EXPECT_EQ(resp.resVec[0].version, "5");
    EXPECT_EQ(resp.isEnd, 1);

    std::vector<std::string> none;
    // An empty list is still sent, as an empty resIds. It ends with a finished, empty list.
    EXPECT_EQ(NimboApi::getThesaurusRes(none, resp), 0);
    EXPECT_EQ(lastRequest("100818")["resIds"].size(), 0u);
    EXPECT_EQ(resp.isEnd, 1);
    EXPECT_TRUE(resp.resVec.empty());
}

TEST_F(NimboCatalogue, Regions) {
    if (ranInAProcessOfItsOwn()) return;
    ZqAreaThesaurusCtgResponse ctgs;
    EXPECT_EQ(NimboApi::getAreaThesaurusCtg(ctgs), 0);
    Json::Value r = lastRequest("6027");
    // Both region queries send the fixed ctgId 10, and the caller's category travels as
    // categoryId.
    EXPECT_EQ(r["ctgId"].asString(), "10");
    ASSERT_EQ(ctgs.ctgVec.size(), 2u);
    EXPECT_EQ(ctgs.ctgVec[0].ctgId, "1001");
    EXPECT_EQ(ctgs.ctgVec[0].name, "北京");
    EXPECT_EQ(ctgs.ctgVec[0].resSize, 2);
    EXPECT_EQ(ctgs.ctgVec[1].resSize, 1);

    ZqAreaThesaurusResRequest req;
    req.ctgId = "1001";
    ZqAreaThesaurusResResponse resp;
    EXPECT_EQ(NimboApi::getAreaThesaurusRes(req, resp), 0);
    r = lastRequest("6028");
    EXPECT_EQ(r["ctgId"].asString(), "10");
    EXPECT_EQ(r["categoryId"].asString(), "1001");
    EXPECT_EQ(ids(resp), (std::vector<std::string>{"701", "702"}));
    EXPECT_EQ(resp.resVec[0].version, "");
    EXPECT_EQ(resp.isEnd, 1);

    // A reply without categories is still a success and gives an empty list.
    ASSERT_TRUE(fake_.script("6028", R"([{"noCtg": true}])"));
    EXPECT_EQ(NimboApi::getAreaThesaurusRes(req, resp), 0);
    EXPECT_TRUE(resp.resVec.empty());
}

// Each catalogue call as one function over a response it fills (list-like view).
struct Call {
    const char* name;
    const char* cmd;
    std::function<int(std::vector<std::string>*)> run;  // fills the ids (or category ids) it got
};

// Each call first puts a placeholder record marked "keep" into the response. After a failure, the
// ids read back show whether the caller's record was left alone (just "keep") or replaced by an
// empty one.
Call calls[] = {
    {"Page", "100807",
     [](std::vector<std::string>* out) {
         ZqThesaurusRequest req;
         req.moreid = "0";
         req.size = "10";
         req.resType = RES_GAME;
         ZqThesaurusResponse resp;
         resp.resVec.push_back({"keep", "", "", "", "", ""});
         int rc = NimboApi::getThesaurus(req, resp);
         for (auto& i : resp.resVec) out->push_back(i.id);
         return rc;
     }},
    {"ById", "100818",
     [](std::vector<std::string>* out) {
         std::vector<std::string> wanted = {"567"};
         ZqThesaurusResponse resp;
         resp.resVec.push_back({"keep", "", "", "", "", ""});
         int rc = NimboApi::getThesaurusRes(wanted, resp);
         for (auto& i : resp.resVec) out->push_back(i.id);
         return rc;
     }},
    {"Regions", "6027",
     [](std::vector<std::string>* out) {
         ZqAreaThesaurusCtgResponse resp;
         resp.ctgVec.push_back({"", "keep", 0});
         int rc = NimboApi::getAreaThesaurusCtg(resp);
         for (auto& i : resp.ctgVec) out->push_back(i.ctgId);
         return rc;
     }},
    {"Region", "6028",
     [](std::vector<std::string>* out) {
         ZqAreaThesaurusResRequest req;
         req.ctgId = "1001";
         ZqThesaurusResponse resp;
         resp.resVec.push_back({"keep", "", "", "", "", ""});
         int rc = NimboApi::getAreaThesaurusRes(req, resp);
         for (auto& i : resp.resVec) out->push_back(i.id);
         return rc;
     }},
};

// One kind of failure, the code it must give, and what it must do to the caller's record.
struct FailCase {
    const char* name;
    const char* reply;  // null: nothing listens
    int result;
    bool empties;  // the caller's record is replaced by an empty one
};

// The pointer refers into the static calls table, so it stays valid for every test instance.
struct CallFail {
    const Call* call;
    FailCase fail;
};

void PrintTo(const CallFail& c, std::ostream* os) { *os << c.call->name << "_" << c.fail.name; }

class NimboCatalogueFailure : public NimboCatalogue, public ::testing::WithParamInterface<CallFail> {};

TEST_P(NimboCatalogueFailure, CallerRecord) {
    if (ranInAProcessOfItsOwn()) return;
    const CallFail& c = GetParam();
    // A successful call first, so the business holds a list that must not come back.
    std::vector<std::string> got;
    // This first call runs against the default script and must succeed, so the business holds a
    // list that a later failure must not hand back.
    ASSERT_EQ(c.call->run(&got), 0);
    ASSERT_FALSE(got.empty());
    std::unique_ptr<testsupport::ScopedEnv> unreachable;
    if (c.fail.reply)
        ASSERT_TRUE(fake_.script(c.call->cmd, std::string("[") + c.fail.reply + "]"));
    else
        unreachable = std::make_unique<testsupport::ScopedEnv>("NIMBO_RESOURCE_HOST", "127.0.0.1:1");
    got.clear();
    EXPECT_EQ(c.call->run(&got), c.fail.result);
    EXPECT_EQ(got, c.fail.empties ? std::vector<std::string>{} : std::vector<std::string>{"keep"});
}

// Crosses the 4 calls with the 5 failures into 20 cases. ZeroNotAccepted is the odd one: "0" reads
// as code 0, so the call reports 0, yet the caller's record is emptied. Unreachable gives -1 here.
std::vector<CallFail> failCases() {
    const FailCase fails[] = {
        {"ServiceCode", R"({"retCode": "100500"})", 100500, false},
        {"ZeroNotAccepted", R"({"retCode": "0"})", 0, true},
        {"Status500", R"({"kind": "status500"})", -2, false},
        {"Empty200", R"({"kind": "empty200"})", -1, false},
        {"Unreachable", nullptr, -1, false},
    };
    std::vector<CallFail> out;
    for (const Call& call : calls)
        for (const FailCase& f : fails) out.push_back({&call, f});
    return out;
}

// Names combine call and failure, for example "Page_Status500".
INSTANTIATE_TEST_SUITE_P(Cases, NimboCatalogueFailure, ::testing::ValuesIn(failCases()),
                         [](const ::testing::TestParamInfo<CallFail>& info) {
                             return std::string(info.param.call->name) + "_" + info.param.fail.name;
                         });

// A code that reads as 0 without being "000000" carries no list: whatever comes back is
// a finished one, so a caller paging on never gets an empty page that asks for more.
TEST_F(NimboCatalogue, ZeroCodeNeverGivesAnOpenEmptyPage) {
    if (ranInAProcessOfItsOwn()) return;
    const struct {
        const char* cmd;
        std::function<int(ZqThesaurusResponse*)> run;
    } cases[] = {
        {"100807",
         [](ZqThesaurusResponse* resp) {
             ZqThesaurusRequest req;
             req.moreid = "0";
             req.size = "10";
             req.resType = RES_GAME;
             return NimboApi::getThesaurus(req, *resp);
         }},
        {"100818",
         [](ZqThesaurusResponse* resp) {
             std::vector<std::string> wanted = {"567"};
             return NimboApi::getThesaurusRes(wanted, *resp);
         }},
        {"6028",
         [](ZqThesaurusResponse* resp) {
             ZqAreaThesaurusResRequest req;
             req.ctgId = "1001";
             return NimboApi::getAreaThesaurusRes(req, *resp);
         }},
    };
    for (const auto& c : cases) {
        // isEnd 0 is scripted and preset, so finding 1 afterwards shows the call itself closed the
        // list.
        ASSERT_TRUE(fake_.script(c.cmd, R"([{"retCode": "0", "isEnd": 0}])"));
        ZqThesaurusResponse resp;
        resp.isEnd = 0;
        EXPECT_EQ(c.run(&resp), 0) << c.cmd;
        EXPECT_TRUE(resp.resVec.empty()) << c.cmd;
        EXPECT_EQ(resp.isEnd, 1) << c.cmd;
    }
}

TEST_F(NimboCatalogue, DownloadBinary) {
    if (ranInAProcessOfItsOwn()) return;
    ZqThesaurusResponse resp;
    std::vector<std::string> wanted = {"567"};
    ASSERT_EQ(NimboApi::getThesaurusRes(wanted, resp), 0);
    ASSERT_EQ(resp.resVec.size(), 1u);
    // "old" must be replaced whole by the downloaded bytes, not added to.
    std::string data = "old";
    EXPECT_EQ(NimboApi::downloadResourceByUrl(resp.resVec[0].linkUrl, data), 0);
    ASSERT_GT(data.size(), 30u);
    // The first four bytes are the zip local-file header signature. The NUL found next shows the
    // binary body was not cut at its first zero byte.
    EXPECT_EQ(data.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_NE(data.find(std::string("\0", 1)), std::string::npos);
    EXPECT_NE(data.find("567.bin"), std::string::npos);
    Json::Value requests = fake_.requests();
    const Json::Value& get = requests[requests.size() - 1];
    EXPECT_EQ(get["method"].asString(), "GET");
    EXPECT_EQ(get["path"].asString(), "/dict/567.zip");
}

// A download that keeps coming too slowly to be worth waiting for ends in failure:
// below the minimum speed, or past the overall limit of a download.
TEST_F(NimboCatalogue, SlowDownloadsAreBounded) {
    if (ranInAProcessOfItsOwn()) return;
    const struct {
        const char* name;
        const char* minSpeed;  // bytes a second
        const char* total;     // seconds
    } cases[] = {
        {"BelowTheMinimumSpeed", nullptr, nullptr},
        {"PastTheOverallLimit", "1", "2"},
    };
    testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", "1");  // the window the speed is measured over
    for (const auto& c : cases) {
        testsupport::ScopedEnv speed("NIMBO_DOWNLOAD_MIN_SPEED", c.minSpeed);
        testsupport::ScopedEnv total("NIMBO_DOWNLOAD_TIMEOUT", c.total);
        std::string data = "kept";
        // 256 bytes a second for 16 seconds.
        std::string url = "http://" + fake_.httpHost() + "/raw/drip?n=4096&chunk=64&interval=0.25";
        EXPECT_EQ(NimboApi::downloadResourceByUrl(url, data), -1) << c.name;
        // A failed download leaves the caller's buffer as it was.
        EXPECT_TRUE(data == "kept") << c.name;
    }
}

struct DownloadCase {
    const char* name;
    const char* path;
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class NimboDownloadFailure : public NimboCatalogue, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(NimboDownloadFailure, DataKept) {
    if (ranInAProcessOfItsOwn()) return;
    // The buffer holds an embedded NUL, so the comparison proves all five bytes were kept.
    std::string data = std::string("ke\0pt", 5);
    std::string path = GetParam().path;
    // A case gives either a full URL or a path that is served by the fake's plain http host.
    std::string url = path.compare(0, 4, "http") == 0 ? path : "http://" + fake_.httpHost() + path;
    EXPECT_EQ(NimboApi::downloadResourceByUrl(url, data), -1);
    EXPECT_EQ(data, std::string("ke\0pt", 5));
}

// Both 404 replies, with and without a body, count as failures. So does a 200 reply with an empty
// body, and so does port 1, where nothing listens.
INSTANTIATE_TEST_SUITE_P(Cases, NimboDownloadFailure,
                         ::testing::Values(DownloadCase{"NotFound", "/dict/404404.zip"},
                                           DownloadCase{"NotFoundWithBody", "/raw/notfound"},
                                           DownloadCase{"Empty200", "/raw/size?n=0"},
                                           DownloadCase{"Unreachable", "http://127.0.0.1:1/dict/567.zip"}),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) { return info.param.name; });

}  // namespace
