// The first candidates of a fixed list of inputs on the real resources, typed
// key by key as the module does: after every key the count and the first
// word, at the end the first page with its key texts. The expected file was
// written by the engine itself; any change to what a user sees shows up here.
//
// To rewrite it after an intended change of results:
//   ORRERY_ACCURACY_WRITE=<file> orrery_accuracy_test
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kestime_test_paths.h"
#include "orr_client.h"
#include "test_support.h"

using namespace orrtest;

namespace {

const std::string kRes = ORRERY_RES;
const std::string kExpected =
    std::string(KESTIME_SOURCE_DIR) + "/platform/orrery/tests/accuracy/first_candidates.tsv";
constexpr int kPage = 5;

struct Case {
    std::string method;  // py, dp, wb, st
    int scheme = 0;
    int fuzzy = 0;
    std::string keys;  // '<' is a backspace at the end
    std::string trace;
    std::string page;
    std::string all;  // count and a digest of every candidate at the end
};

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

std::vector<Case> readCases() {
    std::ifstream in(kExpected);
    std::vector<Case> out;
    std::string line;
    while (std::getline(in, line)) {
        const auto f = splitTabs(line);
        if (f.size() < 4) continue;
        Case c;
        c.method = f[0];
        c.scheme = std::atoi(f[1].c_str());
        c.fuzzy = std::atoi(f[2].c_str());
        c.keys = f[3];
        if (f.size() > 4) c.trace = f[4];
        if (f.size() > 5) c.page = f[5];
        if (f.size() > 6) c.all = f[6];
        out.push_back(c);
    }
    return out;
}

// Tabs, line breaks and backslashes escaped, so a field stays one field.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// The internal code's syllable marks as numbers ("12.340"); other units as they are.
std::string codeMarks(const std::u16string& code) {
    std::string out;
    for (char16_t u : code) {
        if (u < 0xE000 || u > 0xF8FF) continue;
        if (!out.empty()) out += '.';
        out += std::to_string(u - 0xE000);
    }
    return out;
}

int methodId(const std::string& m) {
    if (m == "dp") return ORR_METHOD_DOUBLE_PINYIN;
    if (m == "wb") return ORR_METHOD_WUBI;
    if (m == "st") return ORR_METHOD_STROKE;
    return ORR_METHOD_PINYIN;
}

void run(Engine& engine, Case& c) {
    Instance in(engine, methodId(c.method), c.scheme, c.fuzzy);
    std::string trace;
    int length = 0;
    for (char k : c.keys) {
        int rc = 0;
        if (k == '<') {
            rc = in.editKey(8, length);
            if (rc == 0) --length;
        } else {
            rc = in.type(std::string(1, k));
            if (rc == 0) ++length;
        }
        const int n = in.count();
        if (!trace.empty()) trace += ' ';
        trace += std::to_string(rc) + "/" + std::to_string(n) + "/" + (n > 0 ? in.result(0).word : "");
    }
    std::string page;
    const int n = in.count();
    for (int i = 0; i < n && i < kPage; ++i) {
        const Result r = in.result(i);
        if (!page.empty()) page += ' ';
        page += r.word + "(" + r.keys + "," + std::to_string(r.node.flaginfo) + "," +
                std::to_string(r.node.context) + "," + std::to_string(r.node.uvalue) + "," +
                codeMarks(r.intercode) + ")";
    }
    c.trace = escaped(trace);
    c.page = escaped(page);
    // Every candidate, down to the last: a digest (FNV-1a) of all their fields.
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&digest](const std::string& bytes) {
        for (unsigned char b : bytes) {
            digest ^= b;
            digest *= 1099511628211ull;
        }
        digest ^= 0xFF;
        digest *= 1099511628211ull;
    };
    for (int i = 0; i < n; ++i) {
        const Result r = in.result(i);
        mix(r.word);
        mix(r.keys);
        mix(codeMarks(r.intercode));
        mix(std::to_string(r.node.flaginfo) + "," + std::to_string(r.node.context) + "," +
            std::to_string(r.node.uvalue) + "," + std::to_string(r.node.location));
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    c.all = std::to_string(n) + ":" + hex;
}

// The engine on the real resources, with an empty user dictionary and phrases.
class Accuracy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kRes + "/ime/ime.lit")) GTEST_SKIP() << "real resources not built";
        ASSERT_EQ(0, engine.createResult());
        ASSERT_EQ(0,
                  engine.loadStandard(kRes + "/ime", tmp.file("userdict.bin"), tmp.file("usercustom.bin")));
    }

    testsupport::TempDir tmp;
    Engine engine{kRes + "/wubi"};
};

TEST_F(Accuracy, FirstCandidatesUnchanged) {
    std::vector<Case> cases = readCases();
    ASSERT_GT(cases.size(), 500u);
    const char* write = std::getenv("ORRERY_ACCURACY_WRITE");
    std::ofstream out;
    if (write) out.open(write);
    int differing = 0;
    for (Case& expected : cases) {
        Case got = expected;
        run(engine, got);
        if (write) {
            out << got.method << '\t' << got.scheme << '\t' << got.fuzzy << '\t' << got.keys << '\t'
                << got.trace << '\t' << got.page << '\t' << got.all << '\n';
            continue;
        }
        if (got.trace != expected.trace || got.page != expected.page || got.all != expected.all) {
            if (++differing <= 20) {
                ADD_FAILURE() << expected.method << " " << expected.keys << "\n expected: " << expected.trace
                              << "\n           " << expected.page << "\n           " << expected.all
                              << "\n got:      " << got.trace << "\n           " << got.page
                              << "\n           " << got.all;
            }
        }
    }
    EXPECT_EQ(0, differing) << "of " << cases.size() << " inputs";
}

// The engine copies what it loads: the caller's buffers may go right after.
TEST_F(Accuracy, SameAfterTheLoadedBuffersAreGone) {
    engine.scribbleBuffers();
    std::vector<Case> cases = readCases();
    ASSERT_GT(cases.size(), 500u);
    for (size_t i = 0; i < cases.size(); i += 7) {
        Case got = cases[i];
        run(engine, got);
        EXPECT_EQ(cases[i].trace, got.trace) << cases[i].keys;
        EXPECT_EQ(cases[i].page, got.page) << cases[i].keys;
        EXPECT_EQ(cases[i].all, got.all) << cases[i].keys;
    }
}

}  // namespace
