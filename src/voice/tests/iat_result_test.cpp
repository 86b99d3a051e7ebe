/*
 * Table tests of the static result parser: each case gives a JSON text, the expected return, the
 * text built, the progress type as a number and the last flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "iat_wapper.h"

namespace {

struct ResultCase {
    const char* name;
    const char* json;
    int rc;
    std::string text;
    int type;
    bool last;
};

TEST(IatResultTest, ParsesResultTexts) {
    // Per these cases, the text joins the first candidate word of each ws slot ("a" and "c" give
    // "ac"), skipping slots whose cw is empty or not a list and words that are not strings.
    const ResultCase cases[] = {
        {"append, last, two slots",
         R"({"ls":true,"pgs":"apd","ws":[{"cw":[{"w":"a"},{"w":"b"}]},{"cw":[{"w":"c"}]}]})", 0, "ac", 2,
         true},
        {"replace, not last",
         R"({"sn":1,"ls":false,"pgs":"rpl","ws":[{"bg":0,"cw":[{"w":"hello","sc":0}]}]})", 0, "hello", 1,
         false},
        {"no pgs", R"({"sn":2,"ls":true,"ws":[{"cw":[{"w":"hello"}]},{"cw":[{"w":" world"}]}]})", 0,
         "hello world", 0, true},
        {"slot without candidates", R"({"ls":false,"ws":[{"cw":[]},{"cw":[{"w":"x"}]}]})", 0, "x", 0, false},
        {"ws not a list", R"({"ls":true,"pgs":"rpl","ws":{"cw":[{"w":"x"}]}})", 0, "", 1, true},
        {"w an object", R"({"ls":true,"ws":[{"cw":[{"w":{"t":"x"}}]},{"cw":[{"w":"y"}]}]})", 0, "y", 0, true},
        {"cw not a list", R"({"ws":[{"cw":"x"},{"cw":[{"w":"z"}]}]})", 0, "z", 0, false},
        {"ls not a bool", R"({"ls":"yes","pgs":7,"ws":[]})", 0, "", 2, false},
        {"not JSON", "hello world", -1, "keep", 1, true},
        {"JSON list", R"([{"ws":[]}])", -1, "keep", 1, true},
        {"JSON number", "5", -1, "keep", 1, true},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs start at the values a -1 case expects, so those cases pass only if a refused
        // input leaves text, type and last untouched.
        std::string text = c.rc == 0 ? "" : "keep";
        IatWapper::IatResultType type = IatWapper::eIatResultType_PgsRpl;
        bool last = c.rc != 0;
        EXPECT_EQ(c.rc, IatWapper::paserIatResultPgs(c.json, text, type, last));
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.type, static_cast<int>(type));
        EXPECT_EQ(c.last, last);
    }
}

// The parser appends to the given text rather than replacing it: "pre-" plus "x" gives "pre-x".
TEST(IatResultTest, AppendsToTheGivenText) {
    std::string text = "pre-";
    IatWapper::IatResultType type;
    bool last = false;
    ASSERT_EQ(0, IatWapper::paserIatResultPgs(R"({"ws":[{"cw":[{"w":"x"}]}]})", text, type, last));
    EXPECT_EQ("pre-x", text);
}

}  // namespace
