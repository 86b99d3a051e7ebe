// The crash-dump upload against the fake service: which files a call takes, what
// the document holds, when files are deleted, and the listing of the dump folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "nimbo_api.h"
#include "nimbo_config.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "test_support.h"
#include "zq_file_system.h"
#include "zq_uplog_mgr.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;

class NimboUplog : public NimboTestFixture {
protected:
    NimboUplog() : NimboTestFixture({"NIMBO_LOG_HOST"}, kTls) {}
    void SetUp() override {
        NimboTestFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mkdir((tmp_.path() + "/.cache/tavrin/dump").c_str(), 0700), 0);
    }
    std::string dump(const std::string& name) const { return tmp_.path() + "/.cache/tavrin/dump/" + name; }
    void writeDump(const std::string& name, const std::string& text) {
        testsupport::writeFile(dump(name), text);
    }
    // The texts of the files that the n-th upload carried, by opcode order.
    std::vector<std::string> sentTexts(const Json::Value& request) {
        std::vector<std::string> texts;
        for (const Json::Value& item : request["oplog"]) texts.push_back(item["text"].asString());
        return texts;
    }
};

// Writes three dump files, one of them in the subfolder "sub". It expects a single request that
// carries all three and that every sent file is deleted.
TEST_F(NimboUplog, UploadsOverTlsNumbersAndDeletes) {
    if (ranInAProcessOfItsOwn()) return;
    writeDump("a.txt", "alpha");
    // The length constructor keeps all 5 bytes. Built from the bare literal, the string would stop
    // at the zero byte and the file would hold only "be".
    writeDump("b.txt", std::string("be\0ta", 5));
    // The file in "sub" is expected among the uploads, so the upload also collects files from
    // subfolders.
    ASSERT_EQ(mkdir(dump("sub").c_str(), 0700), 0);
    writeDump("sub/c.txt", "gamma");
    EXPECT_EQ(NimboApi::uploadAllCacheLog(), 0);

    Json::Value requests = fake_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json::Value& r = requests[0];
    EXPECT_TRUE(r["tls"].asBool());
    EXPECT_EQ(r["path"].asString(), "/do");
    // Only the first 12 characters are compared, which is exactly "v=3.1&c=1002"; anything the
    // query carries after them is not checked.
    EXPECT_EQ(r["query"].asString().substr(0, 12), "v=3.1&c=1002");
    EXPECT_EQ(r["envelope"]["pkgName"].asString(), "Linux输入法");
    ASSERT_EQ(r["oplog"].size(), 3u);
    // Opcodes count from 1 within a request: the three items must be FT0001, FT0002 and FT0003.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(r["oplog"][i]["opcode"].asString(), "FT000" + std::to_string(i + 1));
    std::vector<std::string> texts = sentTexts(r);
    // Directory order is not fixed, so the texts are sorted and compared as a set, not by
    // position.
    std::sort(texts.begin(), texts.end());
    // The file with a zero byte goes up to that byte.
    EXPECT_EQ(texts, (std::vector<std::string>{"alpha", "be", "gamma"}));
    // After the service accepts the upload, each sent file is gone, including the one in the
    // subfolder.
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt"})
        EXPECT_FALSE(testsupport::fileExists(dump(name)));

    // The counter goes on within the process.
    writeDump("d.txt", "delta");
    EXPECT_EQ(NimboApi::uploadAllCacheLog(), 0);
    requests = fake_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The fourth file overall gets FT0004, so the opcode counter is not reset between calls.
    EXPECT_EQ(requests[1]["oplog"][0]["opcode"].asString(), "FT0004");
}

// The folder holds one plain file plus a hidden file, a file inside a hidden folder, a symlink and
// a fifo. Only the plain file may be sent.
TEST_F(NimboUplog, HiddenLinkedAndSpecialEntriesStayOut) {
    if (ranInAProcessOfItsOwn()) return;
    writeDump("seen.txt", "seen");
    writeDump(".hidden", "hidden");
    ASSERT_EQ(mkdir(dump(".secret").c_str(), 0700), 0);
    writeDump(".secret/inner.txt", "inner");
    std::string outside = tmp_.path() + "/outside.txt";
    testsupport::writeFile(outside, "outside");
    // The link points outside the dump folder. Sending it would leak outside.txt, and deleting
    // through it would remove that file.
    ASSERT_EQ(symlink(outside.c_str(), dump("link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(dump("pipe").c_str(), 0600), 0);

    EXPECT_EQ(NimboApi::uploadAllCacheLog(), 0);
    Json::Value requests = fake_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(sentTexts(requests[0]), std::vector<std::string>{"seen"});
    EXPECT_TRUE(testsupport::fileExists(dump(".hidden")));
    EXPECT_TRUE(testsupport::fileExists(dump(".secret/inner.txt")));
    EXPECT_TRUE(testsupport::fileExists(outside));
    struct stat st;
    // lstat looks at the link itself rather than its target, so this shows the link was not
    // removed.
    EXPECT_EQ(lstat(dump("link.txt").c_str(), &st), 0);
}

// Worked sizes: 1,000,000 + 400,000 = 1,400,000 fits under the 1,499,999 limit, but adding 200,000
// gives 1,600,000. So one call cannot send everything, and the rest must follow in later calls.
TEST_F(NimboUplog, BatchesFitTheLimitAndTheRestFollows) {
    if (ranInAProcessOfItsOwn()) return;
    writeDump("one", std::string(1000000, 'a'));
    writeDump("two", std::string(400000, 'b'));
    writeDump("three", std::string(200000, 'c'));
    std::vector<std::string> listing;
    // The expected first batch is computed from the listing itself, so the check does not depend
    // on the order the directory returns.
    ZqFileSystem::instance()->getFilesInPath(tmp_.path() + "/.cache/tavrin/dump", listing);
    std::vector<std::string> first = CZqUplogMgr::selectBatch(listing);

    EXPECT_EQ(NimboApi::uploadAllCacheLog(), 0);
    // A file must be gone exactly when it belongs to the first batch; every other listed file must
    // still exist.
    for (const std::string& path : listing)
        EXPECT_EQ(testsupport::fileExists(path), std::find(first.begin(), first.end(), path) == first.end())
            << path;
    // Whatever stayed goes with the next call.
    while (fake_.requests().size() < 4 && NimboApi::uploadAllCacheLog() == 0) {
        bool left = false;
        for (const std::string& path : listing) left = left || testsupport::fileExists(path);
        if (!left) break;
    }
    for (const std::string& path : listing) EXPECT_FALSE(testsupport::fileExists(path)) << path;
    size_t total = 0;
    for (const Json::Value& r : fake_.requests()) {
        size_t bytes = 0;
        for (const Json::Value& item : r["oplog"]) bytes += item["text"].asString().size();
        // Each request stays within the 1,499,999-byte limit on the summed text sizes.
        EXPECT_LE(bytes, 1499999u);
        total += bytes;
    }
    // 1,000,000 + 400,000 + 200,000 = 1,600,000, so every byte is sent exactly once across the
    // requests.
    EXPECT_EQ(total, 1600000u);
}

// The batch a listing gives, in listing order.
struct BatchCase {
    // Used as the generated test name and by PrintTo.
    const char* name;
    // File sizes, written in order as f0, f1, and so on.
    std::vector<size_t> sizes;
    // How many leading files the batch must contain.
    size_t taken;
};

// Makes gtest print a case by its name instead of dumping its bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class NimboUplogBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(NimboUplogBatch, LeadingRun) {
    const BatchCase& c = GetParam();
    testsupport::TempDir dir;
    std::vector<std::string> files;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        files.push_back(dir.file("f" + std::to_string(i)));
        testsupport::writeFile(files.back(), std::string(c.sizes[i], 'x'));
    }
    std::vector<std::string> batch = CZqUplogMgr::selectBatch(files);
    // The batch must be exactly a prefix of the input, in input order.
    EXPECT_EQ(batch, std::vector<std::string>(files.begin(), files.begin() + c.taken));
}

// Traced cases: ExactLimit takes 1,499,999 and then stops, because adding 1 gives 1,500,000.
// LaterSmallFileNotTaken takes 1,400,000, stops at 200,000 (total 1,600,000), and leaves the
// 5-byte file even though it would fit. FirstTooLarge gives an empty batch.
INSTANTIATE_TEST_SUITE_P(Cases, NimboUplogBatch,
                         ::testing::Values(BatchCase{"FirstTwoFit", {1000000, 400000, 200000}, 2},
                                           BatchCase{"FirstTooLarge", {1600000, 10}, 0},
                                           BatchCase{"ExactLimit", {1499999, 1}, 1},
                                           BatchCase{"AllFit", {10, 20, 30}, 3}, BatchCase{"Empty", {}, 0},
                                           BatchCase{"LaterSmallFileNotTaken", {1400000, 200000, 5}, 1}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// A listed path that no longer exists is dropped both from the document and from the list that
// operatorLogFile returns, so it is neither sent nor deleted.
TEST(NimboUplogDocument, VanishedFileIsNeitherSentNorDeleted) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("kept"), "kept text");
    CZqUplogMgr business;
    business.notifyOperatorLogFile({dir.file("gone"), dir.file("kept")});
    std::string text = business.operatorCodeLog();
    Json::Value doc;
    // The document must parse as JSON; on failure the raw text is printed to help diagnose it.
    ASSERT_TRUE(Json::Reader().parse(text, doc)) << text;
    ASSERT_EQ(doc["oplog"].size(), 1u);
    EXPECT_EQ(doc["oplog"][0]["text"].asString(), "kept text");
    EXPECT_EQ(business.operatorLogFile(), std::vector<std::string>{dir.file("kept")});
}

// Replies that are not an acceptance: the code, and every dump file still there.
struct KeepCase {
    const char* name;
    const char* replies;  // null: the plain listener, which cannot speak TLS
    // Expected return of uploadAllCacheLog.
    int result;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

// Reuses the dump-folder fixture and adds the case parameter.
class NimboUplogKeep : public NimboUplog, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(NimboUplogKeep, FilesStay) {
    if (ranInAProcessOfItsOwn()) return;
    const KeepCase& c = GetParam();
    writeDump("a.txt", "alpha");
    std::unique_ptr<testsupport::ScopedEnv> plain;
    // A case either scripts the fake's replies for code 1002, the c= value seen in the query, or
    // points the log host at the fake's plain listener.
    if (c.replies)
        ASSERT_TRUE(fake_.script("1002", c.replies));
    else
        plain = std::make_unique<testsupport::ScopedEnv>("NIMBO_LOG_HOST", fake_.httpHost().c_str());
    EXPECT_EQ(NimboApi::uploadAllCacheLog(), c.result);
    // No reply in these cases counts as acceptance, so the dump file must survive every one of
    // them.
    EXPECT_TRUE(testsupport::fileExists(dump("a.txt")));
}

// Status 500 is the only case expected to return -2. Note that retCode "0" is not taken as
// acceptance; it returns -1 like the other bad replies.
INSTANTIATE_TEST_SUITE_P(Cases, NimboUplogKeep,
                         ::testing::Values(KeepCase{"NoTlsListener", nullptr, -1},
                                           KeepCase{"Status500Accepting", R"([{"kind": "status500"}])", -2},
                                           KeepCase{"ServiceCode", R"([{"retCode": "100100"}])", -1},
                                           KeepCase{"ZeroButNotAccepted", R"([{"retCode": "0"}])", -1},
                                           KeepCase{"Empty200", R"([{"kind": "empty200"}])", -1},
                                           KeepCase{"Garbage", R"([{"kind": "garbage"}])", -1}),
                         [](const ::testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

// Covers an empty folder, an over-limit first file, a missing folder and a missing HOME.
TEST_F(NimboUplog, FolderCases) {
    if (ranInAProcessOfItsOwn()) return;
    // Empty folder: nothing to send.
    EXPECT_EQ(NimboApi::uploadAllCacheLog(), 0);
    // A first file over the limit: nothing sent.
    writeDump("big", std::string(1600000, 'x'));
    EXPECT_EQ(NimboApi::uploadAllCacheLog(), 0);
    // No request was made by either of the two calls above.
    EXPECT_EQ(fake_.requests().size(), 0u);
    // A file too large for any batch is left in place and not deleted.
    EXPECT_TRUE(testsupport::fileExists(dump("big")));
    // No folder.
    ASSERT_EQ(remove(dump("big").c_str()), 0);
    ASSERT_EQ(rmdir((tmp_.path() + "/.cache/tavrin/dump").c_str()), 0);
    // A missing dump folder is an error (-1), unlike an empty one (0).
    EXPECT_EQ(NimboApi::uploadAllCacheLog(), -1);
    // Without HOME the folder is the password database home's (this program's private
    // one, which has none): a folder planted in the working one is never sent.
    std::filesystem::create_directories(tmp_.path() + "/~/.cache/tavrin/dump");
    testsupport::writeFile(tmp_.path() + "/~/.cache/tavrin/dump/planted.txt", "planted");
    testsupport::ScopedEnv noHome("HOME", nullptr);
    testsupport::ScopedCwd inCwd(tmp_.path());
    ASSERT_TRUE(inCwd.entered());
    // With HOME unset and that folder planted, the call still fails and sends nothing.
    EXPECT_EQ(NimboApi::uploadAllCacheLog(), -1);
    EXPECT_EQ(fake_.requests().size(), 0u);
}

}  // namespace
