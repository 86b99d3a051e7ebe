// The cloud-dictionary commands against the build tree's engine and the fake
// online service: replies, codes, and what ends up on disk and in the engine.
#include "thesaurus_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "imeipccommands.h"
#include "nimbo_test_fixture.h"
#include "orr_engine.h"
#include "orr_library.h"
#include "test_support.h"

namespace {

// What the fake's dictionary archive for `id` unpacks to.
std::string fakeDictionary(const std::string& id) {
    std::string out("KDIC\x00\x01\x02", 7);
    out += id;
    for (int i = 0; i < 256; ++i) out += static_cast<char>(i);
    return out;
}

class ThesaurusCommandsTest : public NimboTestFixture {
protected:
    ThesaurusCommandsTest() : NimboTestFixture({"NIMBO_RESOURCE_HOST"}, kTls, "[common]\nuid=U-7\n") {}

    void SetUp() override {
        NimboTestFixture::SetUp();
        if (HasFatalFailure()) return;
        // Bound once for the process, as the engine keeps a registry on its
        // heap for the life of the process, which closing the library (as a
        // second binding does first) would turn into a leak report.
        if (!hdll) ASSERT_EQ(0, Engine::LoadLibrary(ORR_TEST_LIBRARY));
        ASSERT_EQ(0, e.Init((std::string(ORR_TEST_RES) + "/wubi").c_str()));
    }
    void TearDown() override {
        e.UnloadResource(-1);
        e.Release();
        NimboTestFixture::TearDown();
    }

    // Runs one command from the dialog; `sent` tells whether a reply came.
    ImeParamsBody run(const std::string& command, const std::string& path, const ImeGrpcParam& params,
                      bool* sent = nullptr) {
        ImeParamsBody msg(imeipc::kClientThesaurus, command, params, path, false, 0, "", false);
        ImeParamsBody reply(ThesaurusCommands::makeReply(msg, 99, "unset"));
        const bool replied = ThesaurusCommands(&e).run(msg, reply);
        if (sent) *sent = replied;
        return reply;
    }
    static void expectReply(const ImeParamsBody& reply, const char* command, int code, const char* text) {
        EXPECT_EQ(reply.clientname, imeipc::kClientThesaurus);
        EXPECT_EQ(reply.command, command);
        EXPECT_TRUE(reply.response);
        EXPECT_TRUE(reply.params.empty());
        EXPECT_TRUE(reply.data.empty());
        EXPECT_FALSE(reply.flag);
        EXPECT_EQ(reply.errcode, code);
        EXPECT_EQ(reply.errstr, text);
    }
    std::string dictUrl(const std::string& file) const {
        return "http://" + fake_.httpHost() + "/dict/" + file;
    }
    // One 100818 reply listing these records (id, linkUrl).
    void scriptLookup(const std::vector<std::pair<std::string, std::string>>& records) {
        Json::Value res(Json::arrayValue);
        for (const auto& r : records) {
            Json::Value item;
            item["resId"] = r.first;
            item["name"] = "dict " + r.first;
            item["linkUrl"] = r.second;
            res.append(item);
        }
        Json::Value plan;
        plan["kind"] = "reply";
        plan["res"] = res;
        Json::Value plans(Json::arrayValue);
        plans.append(plan);
        ASSERT_TRUE(fake_.script("100818", Json::writeString(Json::StreamWriterBuilder(), plans)));
    }

    // Where a dictionary downloaded by id must go: the user's cloud-dictionary
    // folder (created unless `makeFolder` is false).
    std::string cellPath(const std::string& id, bool makeFolder = true) const {
        const std::string folder = tmp_.path() + "/.config/tavrin/celldcits";
        if (makeFolder) {
            mkdir((tmp_.path() + "/.config").c_str(), 0700);
            mkdir((tmp_.path() + "/.config/tavrin").c_str(), 0700);
            mkdir(folder.c_str(), 0700);
        }
        return folder + "/" + id + ".bin";
    }

    testsupport::TempDir dicts;
    Engine e;
};

TEST_F(ThesaurusCommandsTest, AddByPathLoadsACloudDictionary) {
    const std::string path = cellPath("567");
    testsupport::writeFile(path, "a\tda\n");
    expectReply(run(imeipc::kCmdAddRes, path, {}), imeipc::kCmdAddRes, 0, imeipc::kErrSuccess);
    const int pos = e.findIndex(RESID_CLASS_DICT);
    ASSERT_GE(pos, 0);
    EXPECT_EQ(e.vecORes()[pos].path, path);
    EXPECT_EQ(e.vecORes()[pos].name, path);
    EXPECT_EQ(fake_.requests().size(), 0u) << "no id, no online request";
}

TEST_F(ThesaurusCommandsTest, AddByPathOfAMissingFileReportsTheEngineCode) {
    expectReply(run(imeipc::kCmdAddRes, cellPath("none"), {}), imeipc::kCmdAddRes, -2, imeipc::kErrLoadRes);
    EXPECT_EQ(e.findIndex(RESID_CLASS_DICT), -1);
}

TEST_F(ThesaurusCommandsTest, AddByIdDownloadsUnpacksWritesAndLoads) {
    const std::string path = cellPath("567");
    testsupport::writeFile(path, "old contents");
    ASSERT_EQ(0, chmod(path.c_str(), 0644));  // as an earlier version left it
    const ImeParamsBody reply = run(imeipc::kCmdAddRes, path, {{imeipc::kParamId, "567"}});
    // The fake's dictionary bytes are no format the engine reads: the load
    // reports the engine's format error after the file was replaced.
    expectReply(reply, imeipc::kCmdAddRes, ORR_E_RES_FORMAT, imeipc::kErrLoadRes);
    EXPECT_TRUE(testsupport::readFile(path) == fakeDictionary("567"));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777) << "the user's alone";
    Json::Value requests = fake_.requests();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0]["cmd"].asString(), "100818");
    EXPECT_EQ(requests[0]["resIds"].size(), 1u);
    EXPECT_EQ(requests[0]["resIds"][0].asString(), "567");
}

struct HomeCase {
    const char* what;
    const char* home;  // HOME: "<tmp>" the folder, "<link>" a symbolic link to it
    const char* path;  // the folder in the message, as the settings program names it
};

void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.what; }

class ThesaurusAddHomes : public ThesaurusCommandsTest, public ::testing::WithParamInterface<HomeCase> {};

// The settings program names the folder from the password database's home;
// the module from HOME. The same folder named another way is the same target:
// the dictionary is downloaded into it and loaded.
TEST_P(ThesaurusAddHomes, TheSameFolderNamedAnotherWayIsTheTarget) {
    const HomeCase& c = GetParam();
    const std::string real = cellPath("567");
    const std::string link = dicts.path() + "/home-link";
    ASSERT_EQ(0, symlink(tmp_.path().c_str(), link.c_str()));
    auto place = [&](std::string text) {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"<tmp>", tmp_.path()}, {"<link>", link}}) {
            const size_t at = text.find(mark);
            if (at != std::string::npos) text.replace(at, mark.size(), value);
        }
        return text;
    };
    testsupport::ScopedEnv home("HOME", place(c.home).c_str());
    const std::string path = place(c.path) + "/.config/tavrin/celldcits/567.bin";
    expectReply(run(imeipc::kCmdAddRes, path, {{imeipc::kParamId, "567"}}), imeipc::kCmdAddRes,
                ORR_E_RES_FORMAT, imeipc::kErrLoadRes);
    EXPECT_TRUE(testsupport::readFile(real) == fakeDictionary("567"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ThesaurusAddHomes,
                         ::testing::Values(HomeCase{"homeWithATrailingSlash", "<tmp>/", "<tmp>"},
                                           HomeCase{"homeThroughASymlink", "<link>", "<tmp>"},
                                           HomeCase{"pathThroughASymlink", "<tmp>", "<link>"}),
                         [](const ::testing::TestParamInfo<HomeCase>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(ThesaurusCommandsTest, AddByIdIntoAMissingFolderReportsTheLoad) {
    const std::string path = cellPath("567", false);
    expectReply(run(imeipc::kCmdAddRes, path, {{imeipc::kParamId, "567"}}), imeipc::kCmdAddRes, -2,
                imeipc::kErrLoadRes);
    EXPECT_FALSE(testsupport::fileExists(path));
}

struct FailCase {
    const char* what;
    // Records the lookup returns: id and the file under /dict/ ("" for no script).
    std::vector<std::pair<std::string, std::string>> records;
    bool rawLink;  // the link points at /raw/ok (not an archive) instead of /dict/
    int code;
    const char* text;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

class ThesaurusAddFailures : public ThesaurusCommandsTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ThesaurusAddFailures, NothingIsWrittenOrLoaded) {
    const FailCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> records;
    for (const auto& r : c.records)
        records.emplace_back(r.first,
                             c.rawLink ? "http://" + fake_.httpHost() + "/raw/ok" : dictUrl(r.second));
    scriptLookup(records);
    const std::string path = cellPath("567");
    testsupport::writeFile(path, "old contents");
    expectReply(run(imeipc::kCmdAddRes, path, {{imeipc::kParamId, "567"}}), imeipc::kCmdAddRes, c.code,
                c.text);
    EXPECT_EQ(testsupport::readFile(path), "old contents");
    EXPECT_EQ(e.findIndex(RESID_CLASS_DICT), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThesaurusAddFailures,
    ::testing::Values(
        FailCase{"twoRecords", {{"567", "567.zip"}, {"568", "568.zip"}}, false, -1, imeipc::kErrGetUrl},
        FailCase{"noRecord", {}, false, -1, imeipc::kErrGetUrl},
        FailCase{"downloadNotFound", {{"567", "999.zip"}}, false, -1, imeipc::kErrDownload},
        FailCase{"notAnArchive", {{"567", ""}}, true, -1, imeipc::kErrZipDecompress}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.what); });

TEST_F(ThesaurusCommandsTest, LookupRefusedByTheServiceIsFailedToGetUrl) {
    ASSERT_TRUE(fake_.script("100818", "[{\"kind\": \"reply\", \"retCode\": \"100001\"}]"));
    expectReply(run(imeipc::kCmdAddRes, cellPath("567"), {{imeipc::kParamId, "567"}}), imeipc::kCmdAddRes, -1,
                imeipc::kErrGetUrl);
    EXPECT_FALSE(testsupport::fileExists(cellPath("567")));
}

struct TargetCase {
    const char* what;
    std::string id;
    // The path in the message, with "<cell>" standing for the user's folder.
    std::string path;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.what; }

class ThesaurusAddTargets : public ThesaurusCommandsTest, public ::testing::WithParamInterface<TargetCase> {};

// A download is written only as "celldcits/<id>.bin" in the user's folder: any
// other id or path is refused before the service is asked, and nothing is written.
TEST_P(ThesaurusAddTargets, OthersAreRefusedWithoutARequest) {
    const TargetCase& c = GetParam();
    cellPath("567");  // the folder exists
    const std::string cell = tmp_.path() + "/.config/tavrin/celldcits";
    std::string path = c.path;
    const size_t at = path.find("<cell>");
    if (at != std::string::npos) path.replace(at, 6, cell);
    const std::string outside = dicts.file("567.bin");
    if (path == "<outside>") path = outside;
    expectReply(run(imeipc::kCmdAddRes, path, {{imeipc::kParamId, c.id}}), imeipc::kCmdAddRes,
                imeipc::kRetFailed, ThesaurusCommands::kErrBadTarget);
    EXPECT_EQ(fake_.requests().size(), 0u) << "the service is not asked";
    EXPECT_FALSE(testsupport::fileExists(outside));
    EXPECT_FALSE(testsupport::fileExists(cell + "/567.bin"));
    EXPECT_EQ(e.findIndex(RESID_CLASS_DICT), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThesaurusAddTargets,
    ::testing::Values(
        TargetCase{"outsideTheFolder", "567", "<outside>"},
        TargetCase{"otherIdsFile", "567", "<cell>/568.bin"},
        TargetCase{"otherSuffix", "567", "<cell>/567.txt"}, TargetCase{"relativePath", "567", "567.bin"},
        TargetCase{"dotDotInPath", "567", "<cell>/../celldcits/567.bin"},
        TargetCase{"subfolder", "567", "<cell>/sub/567.bin"}, TargetCase{"emptyId", "", "<cell>/.bin"},
        TargetCase{"slashInId", "a/567", "<cell>/a/567.bin"}, TargetCase{"dotDotId", "..", "<cell>/...bin"},
        TargetCase{"dotInId", "5.67", "<cell>/5.67.bin"}, TargetCase{"spaceInId", "5 67", "<cell>/5 67.bin"},
        TargetCase{"nonAsciiId", "词库", "<cell>/词库.bin"},
        TargetCase{"tooLongId", std::string(65, '7'), "<cell>/" + std::string(65, '7') + ".bin"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.what); });

struct PathCase {
    const char* what;
    // The file to put in place: "<cell>" stands for the user's folder, "<outside>" for another.
    std::string path;
    const char* make;  // "file", "big" (sparse, above the bound), "fifo", "dir", "link-out", "link-in"
    // The path in the message, when not `path`.
    std::string sent;
    int code;
    const char* text;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.what; }

class ThesaurusAddPaths : public ThesaurusCommandsTest, public ::testing::WithParamInterface<PathCase> {
protected:
    std::string expand(const std::string& text) {
        std::string out = text;
        const std::pair<const char*, std::string> names[] = {
            {"<cell>", tmp_.path() + "/.config/tavrin/celldcits"}, {"<outside>", dicts.path()}};
        for (const auto& n : names) {
            const size_t at = out.find(n.first);
            if (at != std::string::npos) out.replace(at, strlen(n.first), n.second);
        }
        return out;
    }
    void make(const std::string& path, const std::string& kind) {
        const std::string words = "a\tda\n";
        if (kind == "file") testsupport::writeFile(path, words);
        if (kind == "big") {
            testsupport::writeFile(path, words);
            ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(Engine::kMaxCloudDictBytes) + 1));
        }
        if (kind == "fifo") ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        if (kind == "dir") ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        if (kind == "link-out" || kind == "link-in") {
            const std::string target = kind == "link-out" ? dicts.file("target.bin") : path + ".real";
            testsupport::writeFile(target, words);
            ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
        }
        if (kind == "device") ASSERT_EQ(0, symlink("/dev/zero", path.c_str()));
    }
};

// The settings program names the file without an id: only a regular file in
// the user's cloud-dictionary folder is read, never more than the bound, never
// waiting on it; anything else is refused with a reply saying why.
TEST_P(ThesaurusAddPaths, OnlyARegularFileInTheUsersFolderIsLoaded) {
    const PathCase& c = GetParam();
    cellPath("567");  // the folder exists
    const std::string path = expand(c.path);
    make(path, c.make);
    if (HasFatalFailure()) return;
    const std::string sent = c.sent.empty() ? path : expand(c.sent);
    expectReply(run(imeipc::kCmdAddRes, sent, {}), imeipc::kCmdAddRes, c.code, c.text);
    EXPECT_EQ(e.findIndex(RESID_CLASS_DICT) >= 0, c.code == 0);
    EXPECT_EQ(fake_.requests().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThesaurusAddPaths,
    ::testing::Values(
        PathCase{"inTheFolder", "<cell>/90001.bin", "file", "", 0, imeipc::kErrSuccess},
        PathCase{"folderSpeltWithDoubleSlash", "<cell>/90001.bin", "file", "<cell>//90001.bin", 0,
                 imeipc::kErrSuccess},
        PathCase{"symlinkWithinTheFolder", "<cell>/90001.bin", "link-in", "", -1,
                 ThesaurusCommands::kErrNotRegular},
        PathCase{"outsideTheFolder", "<outside>/90001.bin", "file", "", -1, ThesaurusCommands::kErrBadTarget},
        PathCase{"symlinkOut", "<cell>/90001.bin", "link-out", "", -1, ThesaurusCommands::kErrNotRegular},
        PathCase{"fifo", "<cell>/90002.bin", "fifo", "", -1, ThesaurusCommands::kErrNotRegular},
        PathCase{"device", "<cell>/90003.bin", "device", "", -1, ThesaurusCommands::kErrNotRegular},
        PathCase{"folder", "<cell>/90004.bin", "dir", "", -1, ThesaurusCommands::kErrNotRegular},
        PathCase{"sparseAboveTheBound", "<cell>/90005.bin", "big", "", -1, ThesaurusCommands::kErrTooLarge},
        PathCase{"dotDotOut", "<cell>/90001.bin", "file", "<cell>/../celldcits/90001.bin", -1,
                 ThesaurusCommands::kErrBadTarget},
        PathCase{"dotDotToOtherFile", "<cell>/../inputmethod.ini", "file", "", -1,
                 ThesaurusCommands::kErrBadTarget},
        PathCase{"otherName", "<cell>/dict.txt", "file", "", -1, ThesaurusCommands::kErrBadTarget},
        PathCase{"relative", "<cell>/90001.bin", "file", "90001.bin", -1, ThesaurusCommands::kErrBadTarget},
        PathCase{"procFile", "<cell>/90001.bin", "file", "/proc/self/environ", -1,
                 ThesaurusCommands::kErrBadTarget}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.what); });

TEST_F(ThesaurusCommandsTest, AddByIdAcceptsLettersDigitsUnderscoreAndDash) {
    const std::string id = "Ab_9-" + std::string(59, 'z');  // 64 characters, the longest accepted
    const std::string path = cellPath(id);
    scriptLookup({{id, dictUrl("567.zip")}});
    expectReply(run(imeipc::kCmdAddRes, path, {{imeipc::kParamId, id}}), imeipc::kCmdAddRes, ORR_E_RES_FORMAT,
                imeipc::kErrLoadRes);
    EXPECT_TRUE(testsupport::readFile(path) == fakeDictionary("567"));
}

TEST_F(ThesaurusCommandsTest, DelResUnloadsOnlyThatDictionary) {
    const std::string a = cellPath("1");
    const std::string b = cellPath("2");
    testsupport::writeFile(a, "a\tda\n");
    testsupport::writeFile(b, "b\tdb\n");
    ASSERT_EQ(run(imeipc::kCmdAddRes, a, {}).errcode, 0);
    ASSERT_EQ(run(imeipc::kCmdAddRes, b, {}).errcode, 0);
    expectReply(run(imeipc::kCmdDelRes, a, {{"ignored", "x"}}), imeipc::kCmdDelRes, 0, imeipc::kErrSuccess);
    const int pos = e.findIndex(RESID_CLASS_DICT);
    ASSERT_GE(pos, 0);
    EXPECT_EQ(e.vecORes()[pos].path, b) << "the other dictionary stays";
    EXPECT_TRUE(testsupport::fileExists(a)) << "the dialog deletes the file itself";
}

TEST_F(ThesaurusCommandsTest, DelResOfAnUnknownPathIsSuccess) {
    expectReply(run(imeipc::kCmdDelRes, dicts.file("never.bin"), {}), imeipc::kCmdDelRes, 0,
                imeipc::kErrSuccess);
}

TEST_F(ThesaurusCommandsTest, UnknownCommandGetsNoReply) {
    bool sent = true;
    run("listRes", dicts.file("x.bin"), {}, &sent);
    EXPECT_FALSE(sent);
}

}  // namespace
