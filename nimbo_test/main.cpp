// nimbo_test: queries the cloud-dictionary catalogue through libnimbo and prints
// what comes back: one page of the game subject, then the dictionary with id "567".
// No arguments, no log; output on standard output, failures on standard error.
//
// Failures are checked explicitly rather than with assert(), which a release build
// compiles away: a failed query must always end the program with a failure status.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nimbo_api.h"
#include "nimbo_config.h"

namespace {

// Names the failed condition, where it sits and in which function, then ends the run.
[[noreturn]] void checkFailed(const char* condition, int line, const char* function) {
    fprintf(stderr, "nimbo_test/main:%d: %s: Check `%s' failed.\n", line, function, condition);
    fflush(stderr);
    exit(EXIT_FAILURE);
}

#define NIMBO_TEST_CHECK(condition)                                               \
    do {                                                                          \
        if (!(condition)) checkFailed(#condition, __LINE__, __PRETTY_FUNCTION__); \
    } while (0)

void printLine(const char* label, const std::string& value) {
    printf("%s%s\n", label, value.c_str());
    fflush(stdout);
}

// Seven lines per dictionary, numbered from 1.
void printEntries(const ZqThesaurusResponse& resp) {
    int index = 1;
    for (const ZqThesaurusResInfo& info : resp.resVec) {
        printLine("index: ", std::to_string(index++));
        printLine("id: ", info.id);
        printLine("name: ", info.name);
        printLine("version: ", info.version);
        printLine("wordCount: ", info.wordCount);
        printLine("linkUrl: ", info.linkUrl);
        printLine("backupLinkUrl: ", info.backupLinkUrl);
    }
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    NimboConfig::initConfig();

    ZqThesaurusRequest req;
    req.moreid = "0";
    req.size = "10";
    req.resType = RES_GAME;
    ZqThesaurusResponse resp;

    // The first page of the game subject. A failure here prints no entry at all.
    // Result codes: 0 success, -1 no usable reply, -2 HTTP status other than 200.
    NIMBO_TEST_CHECK(NimboApi::getThesaurus(req, resp) == 0);
    printEntries(resp);

    // One dictionary by id; the same response is filled anew, so its list holds
    // only what this query returned.
    //
    // What follows on standard output:
    //   isEnd: <the end-of-list flag, always 1 for a lookup by id>
    //   index: 1
    //   id: 567
    //   name: ...
    //   version: <filled by a lookup, unlike a page>
    //   wordCount: ...
    //   linkUrl: ...
    //   backupLinkUrl: ...
    std::vector<std::string> resIdSet;
    resIdSet.push_back("567");
    NIMBO_TEST_CHECK(NimboApi::getThesaurusRes(resIdSet, resp) == 0);
    printLine("isEnd: ", std::to_string(resp.isEnd));
    printEntries(resp);
    return 0;
}
