// nimbo_test run as a program against the fake service: its output format, and its
// explicit failure check when the service cannot be reached.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "fake_nimbo.h"
#include "test_support.h"

namespace {

// Each test runs the built program with a fresh temporary HOME, against a fake service whose
// certificate the program is pointed at, and keeps the program's output for the checks.
class NimboTestProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is in creation order, parents before children, because mkdir makes one level
        // only and returns nonzero for an existing path or a missing parent.
        for (const char* dir :
             {"/.config", "/.config/tavrin", "/.cache", "/.cache/tavrin", "/.cache/tavrin/ime"})
            ASSERT_EQ(mkdir((tmp_.path() + dir).c_str(), 0700), 0);
        ASSERT_TRUE(fake_.start()) << fake_.error();
        // This can only be set after the fake has started, since the certificate path comes from
        // it; ca_ is destroyed before fake_, so the variable is restored while the fake still
        // exists.
        ca_ = std::make_unique<testsupport::ScopedEnv>("NIMBO_CA_FILE", fake_.certFile().c_str());
    }
    // The program's exit status; its output in out_ and err_.
    int run() {
        // Every path is quoted for the shell, and standard input comes from /dev/null, so the
        // program never reads the test's own input.
        std::string command = std::string("'") + NIMBO_TEST_EXE + "' >'" + tmp_.file("out") + "' 2>'" +
                              tmp_.file("err") + "' </dev/null";
        int rc = system(command.c_str());
        out_ = testsupport::readFile(tmp_.file("out"));
        err_ = testsupport::readFile(tmp_.file("err"));
        // A run that did not end through exit, such as one killed by a signal, gives -1.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // Only the program's own lines: the library prints diagnostics of its own.
    std::string programLines() const {
        static const char* const labels[] = {"index: ",     "id: ",      "name: ",          "version: ",
                                             "wordCount: ", "linkUrl: ", "backupLinkUrl: ", "isEnd: "};
        std::string kept;
        size_t start = 0;
        // Walks out_ line by line; each kept line keeps its newline, and a last line without one
        // is kept as it is.
        while (start < out_.size()) {
            size_t end = out_.find('\n', start);
            std::string line =
                out_.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
            for (const char* label : labels)
                if (line.rfind(label, 0) == 0) kept += line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return kept;
    }

    testsupport::TempDir tmp_;
    // This member is declared after tmp_ because members are built in declaration order and this
    // one reads tmp_'s path.
    testsupport::ScopedEnv home_{"HOME", tmp_.path().c_str()};
    // Only a bound against a fault: a busy machine can take more than a second for
    // the fake's first byte.
    testsupport::ScopedEnv stall_{"NIMBO_LOW_SPEED_TIME", "60"};
    FakeNimbo fake_;
    std::unique_ptr<testsupport::ScopedEnv> ca_;
    std::string out_;
    std::string err_;
};

// Two categories of one entry each print as index 1 and index 2, with an empty version because the
// scripted page entries carry none; isEnd and the lookup's entry follow.
TEST_F(NimboTestProgram, PrintsPageThenLookup) {
    testsupport::ScopedEnv host("NIMBO_RESOURCE_HOST", fake_.httpsHost().c_str());
    ASSERT_TRUE(fake_.script("100807", R"([{"cats": [[{"resId": "11", "name": "n11", "wordCount": "5",
        "linkUrl": "L11", "backupLinkUrl": "B11"}], [{"resId": "12", "name": "n12", "wordCount": "6",
        "linkUrl": "L12", "backupLinkUrl": "B12"}]]}])"));
    ASSERT_TRUE(fake_.script("100818", R"([{"res": [{"resId": "567", "name": "g", "version": "3",
        "wordCount": "9", "linkUrl": "L", "backupLinkUrl": "B"}]}])"));
    EXPECT_EQ(run(), 0) << err_;
    EXPECT_EQ(programLines(),
              "index: 1\nid: 11\nname: n11\nversion: \nwordCount: 5\nlinkUrl: L11\nbackupLinkUrl: B11\n"
              "index: 2\nid: 12\nname: n12\nversion: \nwordCount: 6\nlinkUrl: L12\nbackupLinkUrl: B12\n"
              "isEnd: 1\n"
              "index: 1\nid: 567\nname: g\nversion: 3\nwordCount: 9\nlinkUrl: L\nbackupLinkUrl: B\n");
    Json::Value requests = fake_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The game subject goes out as catPath 6, alongside the moreid and size that main sets.
    EXPECT_EQ(requests[0]["catPath"].asString(), "6");
    EXPECT_EQ(requests[0]["moreId"].asString(), "0");
    EXPECT_EQ(requests[0]["size"].asString(), "10");
    ASSERT_EQ(requests[1]["resIds"].size(), 1u);
    EXPECT_EQ(requests[1]["resIds"][0].asString(), "567");
    EXPECT_EQ(fake_.violations().size(), 0u);
}

TEST_F(NimboTestProgram, EmptyPageGoesStraightToLookup) {
    testsupport::ScopedEnv host("NIMBO_RESOURCE_HOST", fake_.httpsHost().c_str());
    ASSERT_TRUE(fake_.script("100807", R"([{"cats": []}])"));
    EXPECT_EQ(run(), 0) << err_;
    // With no page entries the first program line is the lookup's isEnd; the 18 characters are the
    // 9 of "isEnd: 1" plus newline and the 9 of "index: 1" plus newline.
    EXPECT_EQ(programLines().substr(0, 18), "isEnd: 1\nindex: 1\n");
}

struct FailCase {
    const char* name;
    const char* pageReply;  // null: nothing listens
    const char* condition;
    // The source line that checkFailed reports through __LINE__ for this check, matched in the
    // form nimbo_test/main:<line>.
    int line;
    // Whether page entries reach standard output before the failure ends the run.
    bool printsEntries;
};

// Lets gtest show a case by its name instead of its raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class NimboTestProgramFailure : public NimboTestProgram, public ::testing::WithParamInterface<FailCase> {};

TEST_P(NimboTestProgramFailure, ExplicitCheck) {
    const FailCase& c = GetParam();
    std::unique_ptr<testsupport::ScopedEnv> host;
    // Only the lookup's reply is scripted here, so the page query goes through and the lookup is
    // the query refused.
    if (c.pageReply) {
        host = std::make_unique<testsupport::ScopedEnv>("NIMBO_RESOURCE_HOST", fake_.httpsHost().c_str());
        ASSERT_TRUE(fake_.script("100818", c.pageReply));
    } else {
        // The page query fails on this address, so the run ends before any entry is printed.
        host = std::make_unique<testsupport::ScopedEnv>("NIMBO_RESOURCE_HOST", "127.0.0.1:1");
    }
    EXPECT_NE(run(), 0);
    EXPECT_NE(err_.find(c.condition), std::string::npos) << err_;
    EXPECT_NE(err_.find("nimbo_test/main:" + std::to_string(c.line)), std::string::npos) << err_;
    // __PRETTY_FUNCTION__ inside main yields this signature.
    EXPECT_NE(err_.find("int main(int, char**)"), std::string::npos) << err_;
    EXPECT_EQ(programLines().find("index: ") != std::string::npos, c.printsEntries) << out_;
    // isEnd is printed only after the lookup succeeds, so neither failure reaches it.
    EXPECT_EQ(programLines().find("isEnd: "), std::string::npos) << out_;
}

// The name lambda gives each instance its FailCase name as the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, NimboTestProgramFailure,
    ::testing::Values(FailCase{"Unreachable", nullptr, "NimboApi::getThesaurus(req, resp) == 0", 63, false},
                      FailCase{"LookupRefused", R"([{"retCode": "100404"}])",
                               "NimboApi::getThesaurusRes(resIdSet, resp) == 0", 80, true}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return info.param.name; });

}  // namespace
