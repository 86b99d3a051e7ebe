// A few checks against the resources converted from the Debian packages.
#include <gtest/gtest.h>

#include "orr_client.h"
#include "test_support.h"

using namespace orrtest;

namespace {

// Root of the converted full resources, fixed at build time by ORRERY_RES.
const std::string kRes = ORRERY_RES;

// The main dictionary's presence decides whether these tests run. The engine is a pointer so that
// it is only created after that check passes.
class RealData : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kRes + "/ime/ime.lit")) GTEST_SKIP() << "real resources not built";
        engine.reset(new Engine(kRes + "/wubi"));
        ASSERT_EQ(0, engine->createResult());
        ASSERT_EQ(0,
                  engine->loadStandard(kRes + "/ime", tmp.file("userdict.bin"), tmp.file("usercustom.bin")));
    }
    testsupport::TempDir tmp;
    std::unique_ptr<Engine> engine;
};

// A scheme of 0 leaves the sub-method unset.
struct Case {
    int method;
    int scheme;
    const char* keys;
    const char* word;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "method" << c.method << " " << c.keys; }

class FirstWord : public RealData, public ::testing::WithParamInterface<Case> {};

TEST_P(FirstWord, Matches) {
    Instance in(*engine, GetParam().method, GetParam().scheme);
    ASSERT_EQ(0, in.type(GetParam().keys));
    EXPECT_EQ(GetParam().word, in.first());
}

INSTANTIATE_TEST_SUITE_P(Debian, FirstWord,
                         ::testing::Values(Case{ORR_METHOD_PINYIN, 0, "nihaoma", "你好吗"},
                                           Case{ORR_METHOD_PINYIN, 0, "woshizhongguoren", "我是中国人"},
                                           Case{ORR_METHOD_PINYIN, 0, "zhongguo", "中国"},
                                           Case{ORR_METHOD_DOUBLE_PINYIN, 1, "nihkma", "你好吗"},
                                           Case{ORR_METHOD_WUBI, 0, "trnt", "我"},
                                           Case{ORR_METHOD_STROKE, 0, "2512", "中"}));

// Conversion and pinyin lookup need no instance, only a loaded engine. The pinyin comes back
// space-separated and without tones.
TEST_F(RealData, Utilities) {
    EXPECT_EQ("汉语", engine->toSimplified("漢語"));
    EXPECT_EQ("ni hao", engine->wordToPinyin("你好"));
}

}  // namespace
