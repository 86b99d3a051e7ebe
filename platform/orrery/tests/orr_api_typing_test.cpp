// Typing through the C entry points, as the module does, on the fixture data.
#include <gtest/gtest.h>

#include <algorithm>

#include "orr_client.h"
#include "test_support.h"

using namespace orrtest;

namespace {

// Fixture resource root, fixed at build time by the ORRERY_FIXTURE_RES macro; the engine reads
// "/wubi" under it and loadStandard reads "/ime".
const std::string kRes = ORRERY_FIXTURE_RES;

// Each test gets a fresh engine with the standard resource list loaded. The user dictionary and
// custom files are temp paths that do not exist yet, so both load from empty bytes.
class Typing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, engine.createResult());
        ASSERT_EQ(0,
                  engine.loadStandard(kRes + "/ime", tmp.file("userdict.bin"), tmp.file("usercustom.bin")));
    }
    // Declared before `engine`, so the engine is destroyed first while the temp directory still
    // exists.
    testsupport::TempDir tmp;
    Engine engine{kRes + "/wubi"};
};

// One full-pinyin case: the typed keys, the expected first candidate, and its expected key-space
// string (`Result::keys`).
struct FirstCase {
    const char* keys;
    const char* word;
    const char* keySpace;
};

// Names each generated case by its keys in gtest output.
void PrintTo(const FirstCase& c, std::ostream* os) { *os << c.keys; }

class FullPinyin : public Typing, public ::testing::WithParamInterface<FirstCase> {};

// Beyond the first word, this checks that the key-space string has the same length as the input.
// For example, "xi'an" gives "Xi'An" (5 for 5, apostrophe kept), while "xian" reads as one
// syllable, "Xian", and gives 现.
TEST_P(FullPinyin, FirstCandidateAndKeySpace) {
    Instance in(engine, ORR_METHOD_PINYIN);
    ASSERT_EQ(0, in.type(GetParam().keys));
    ASSERT_GT(in.count(), 0);
    const Result r = in.result(0);
    EXPECT_EQ(GetParam().word, r.word);
    EXPECT_EQ(GetParam().keySpace, r.keys);
    EXPECT_EQ(std::string(GetParam().keys).size(), r.keys.size()) << "one key-space character per key";
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, FullPinyin,
    ::testing::Values(FirstCase{"nihao", "你好", "NiHao"}, FirstCase{"nihaoma", "你好吗", "NiHaoMa"},
                      FirstCase{"woshizhongguoren", "我是中国人", "WoShiZhongGuoRen"},
                      FirstCase{"women", "我们", "WoMen"}, FirstCase{"xi'an", "西安", "Xi'An"},
                      FirstCase{"xian", "现", "Xian"}, FirstCase{"nh", "你好", "NH"},
                      FirstCase{"nihaom", "你好吗", "NiHaoM"}, FirstCase{"zhogn", "中", "Zhogn"},
                      FirstCase{"lve", "略", "Lve"}, FirstCase{"nv", "女", "Nv"},
                      FirstCase{"daxuesheng", "大学生", "DaXueSheng"},
                      FirstCase{"shangh", "上海", "ShangH"}));

// After "nihaoma", 你好 covers only the first two syllables. It must rank below at least one
// whole-input word, and the shorter prefix 你 must rank below it.
TEST_F(Typing, PrefixWordsFollowWholeInputWords) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihaoma");
    const int prefix = in.indexOf("你好");
    ASSERT_GT(prefix, 0);
    EXPECT_EQ("NiHao", in.result(prefix).keys);
    EXPECT_GT(in.indexOf("你"), prefix) << "longer prefixes first";
}

// "niha" alone could also yield 你好. The list must hold 你好 once, and that entry must carry the
// key-space of the full "nihao".
TEST_F(Typing, EachTextIsOfferedOnceWithItsWidestCover) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihao");
    const std::vector<std::string> words = in.words();
    EXPECT_EQ(1, std::count(words.begin(), words.end(), "你好")) << "not again over \"niha\"";
    EXPECT_EQ("NiHao", in.result(in.indexOf("你好")).keys);
}

// Choosing a prefix leaves only "ma" open, so the list is rebuilt for it. undoChoice restores the
// list for the whole input.
TEST_F(Typing, ChoosingAPrefixRetargetsAndBackspaceUndoes) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihaoma");
    const int prefix = in.indexOf("你好");
    ASSERT_EQ(0, in.choose(prefix));
    EXPECT_EQ("吗", in.first());
    EXPECT_EQ("Ma", in.result(0).keys);

    ASSERT_EQ(0, in.undoChoice());
    EXPECT_EQ("你好吗", in.first());
    EXPECT_EQ("NiHaoMa", in.result(0).keys);
}

// With nothing chosen, both steps of undoChoice are refused and the input stays as typed.
TEST_F(Typing, UndoWithoutAChoiceIsRefused) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihao");
    EXPECT_EQ(ORR_E_INDEX_RANGE, in.control(CTRL_SET_RESERVED_STATE, -1));
    EXPECT_EQ(ORR_E_INDEX_RANGE, in.editKey(8, 0));
    EXPECT_EQ("你好", in.first());
}

// The engine's edit string holds the chosen word's intercode followed by "ma". With N intercode
// units, "m" sits at N and "a" at N+1. Backspace at N+2 removes "a"; inserting 'e' at N+1 gives
// "me" (么); a position below N falls inside the chosen word and is refused.
TEST_F(Typing, EditPositionsCountChosenWordsByTheirCodes) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihaoma");
    const int prefix = in.indexOf("你好");
    const int codeUnits = static_cast<int>(in.result(prefix).intercode.size());
    ASSERT_EQ(0, in.choose(prefix));
    // The caller's input is "nihaoma"; with 你好 chosen the engine sees code + "ma".
    ASSERT_EQ(0, in.editKey(8, codeUnits + 2));  // erase the "a"
    EXPECT_EQ("M", in.result(0).keys);
    ASSERT_EQ(0, in.editKey('e', codeUnits + 1));
    EXPECT_EQ("么", in.first());
    EXPECT_EQ(ORR_E_INDEX_RANGE, in.editKey(8, codeUnits - 1)) << "inside the chosen word";
}

// "nhao" with 'i' inserted at 1 becomes "nihao". Backspace at 5 removes the 'o', leaving "niha".
// Position 9 is past the end of the 4 remaining keys and is refused.
TEST_F(Typing, EditInsideTheInput) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nhao");
    ASSERT_EQ(0, in.editKey('i', 1));
    EXPECT_EQ("你好", in.first());
    ASSERT_EQ(0, in.editKey(8, 5));
    EXPECT_EQ("NiH", in.result(0).keys.substr(0, 3));
    EXPECT_EQ(ORR_E_INDEX_RANGE, in.editKey('a', 9));
}

TEST_F(Typing, ChoosingTheWholeInputLeavesNothingOpen) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihao");
    ASSERT_EQ(0, in.choose(0));
    EXPECT_EQ(0, in.count());
}

// Exactly ORR_MAX_INPUT keys are accepted, and the next key is refused.
TEST_F(Typing, InputLengthIsCapped) {
    Instance in(engine, ORR_METHOD_PINYIN);
    EXPECT_EQ(0, in.type(std::string(ORR_MAX_INPUT, 'a')));
    EXPECT_EQ(ORR_E_TOO_LONG, in.type("a"));
}

TEST_F(Typing, BareUHasSeveralCandidates) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("u");
    EXPECT_GE(in.count(), 3);
}

// Expanding uncommon words appends them. 鑫 is absent at first and appears at or after the old
// count.
TEST_F(Typing, UncommonWordsOnRequest) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("xin");
    const int before = in.count();
    EXPECT_EQ(-1, in.indexOf("鑫"));
    ASSERT_EQ(0, in.control(CTRL_EXPAND_UNCOMMON));
    EXPECT_GT(in.count(), before);
    EXPECT_GE(in.indexOf("鑫"), before);
}

// Each common CJK character is 3 UTF-8 bytes, so 3 bytes per word means every word is a single
// character.
TEST_F(Typing, SingleCharacterFilter) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihao");
    ASSERT_EQ(0, in.control(CTRL_SINGER_WORD_FILTER, 1));
    for (const std::string& w : in.words()) EXPECT_EQ(3u, w.size()) << w;
}

// The fuzzy mask is set per instance. The key-space still shows the typed letters ("Zong", not
// "Zhong").
TEST_F(Typing, FuzzySyllablesByMask) {
    Instance plain(engine, ORR_METHOD_PINYIN);
    plain.type("zongguo");
    EXPECT_NE("中国", plain.first());
    Instance fuzzy(engine, ORR_METHOD_PINYIN, 0, 0x3);  // z = zh
    fuzzy.type("zongguo");
    EXPECT_EQ("中国", fuzzy.first());
    EXPECT_EQ("ZongGuo", fuzzy.result(0).keys);
    Instance nl(engine, ORR_METHOD_PINYIN, 0, 0x300);  // l = n
    nl.type("lihao");
    EXPECT_EQ("你好", nl.first());
}

// fuzzyBefore and before configure the instance that is deleted; chooseBefore also picks its last
// candidate. fuzzyAfter and after configure the instance compared afterwards.
struct AfterCase {
    int fuzzyBefore;
    const char* before;
    bool chooseBefore;
    int fuzzyAfter;
    const char* after;
};

void PrintTo(const AfterCase& c, std::ostream* os) { *os << c.before << " then " << c.after; }

class AfterDeleted : public Typing, public ::testing::WithParamInterface<AfterCase> {};

// An instance made after another was deleted offers exactly what the first
// instance of an engine would, whatever the deleted one had typed.
TEST_P(AfterDeleted, OffersWhatAFirstInstanceOffers) {
    // `gone` lives only inside the block below, so it is destroyed before `next` is created on the
    // same engine.
    const AfterCase& c = GetParam();
    {
        Instance gone(engine, ORR_METHOD_PINYIN, 0, c.fuzzyBefore);
        ASSERT_EQ(0, gone.type(c.before));
        ASSERT_GT(gone.count(), 0);
        if (c.chooseBefore) {
            ASSERT_EQ(0, gone.choose(gone.count() - 1));
        }
    }
    Instance next(engine, ORR_METHOD_PINYIN, 0, c.fuzzyAfter);
    ASSERT_EQ(0, next.type(c.after));

    // A second engine that never had an instance, with its own user files, gives the reference
    // output for a first instance.
    Engine other(kRes + "/wubi");
    ASSERT_EQ(
        0, other.loadStandard(kRes + "/ime", tmp.file("other-userdict.bin"), tmp.file("other-custom.bin")));
    Instance first(other, ORR_METHOD_PINYIN, 0, c.fuzzyAfter);
    ASSERT_EQ(0, first.type(c.after));
    EXPECT_EQ(first.words(), next.words());
    ASSERT_GT(first.count(), 0);
    EXPECT_EQ(first.result(0).keys, next.result(0).keys);
}

INSTANTIATE_TEST_SUITE_P(Fixture, AfterDeleted,
                         ::testing::Values(AfterCase{0, "nihao", false, 0, "nihaoma"},
                                           AfterCase{0, "nihaoma", false, 0, "nihao"},
                                           AfterCase{0, "nihao", true, 0, "ni"},
                                           AfterCase{0x3, "zongguo", false, 0, "zongguo"},
                                           AfterCase{0, "zongguo", false, 0x3, "zongguo"},
                                           AfterCase{0, "woshizhongguoren", false, 0, "women"}));

// `scheme` is passed as the double-pinyin sub-method.
struct DoubleCase {
    int scheme;
    const char* keys;
    const char* word;
    const char* keySpace;
};

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << "scheme" << c.scheme << " " << c.keys; }

class DoublePinyin : public Typing, public ::testing::WithParamInterface<DoubleCase> {};

TEST_P(DoublePinyin, FirstCandidate) {
    Instance in(engine, ORR_METHOD_DOUBLE_PINYIN, GetParam().scheme);
    ASSERT_EQ(0, in.type(GetParam().keys));
    EXPECT_EQ(GetParam().word, in.first());
    EXPECT_EQ(GetParam().keySpace, in.result(0).keys);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, DoublePinyin,
    ::testing::Values(
        DoubleCase{1, "nihkma", "你好吗", "NiHkMa"}, DoubleCase{1, "woviasgorf", "我是中国人", "WoViAsGoRf"},
        DoubleCase{1, "nih", "你好", "NiH"}, DoubleCase{2, "nihkma", "你好吗", "NiHkMa"},
        DoubleCase{2, "wouivsgorf", "我是中国人", "WoUiVsGoRf"}, DoubleCase{2, "m;", "明", "M'"},
        DoubleCase{3, "nihdma", "你好吗", "NiHdMa"}, DoubleCase{4, "nihcma", "你好吗", "NiHcMa"},
        DoubleCase{4, "wouivsgorf", "我是中国人", "WoUiVsGoRf"}, DoubleCase{5, "nihqma", "你好吗", "NiHqMa"},
        DoubleCase{6, "nihkma", "你好吗", "NiHkMa"}, DoubleCase{7, "nihkma", "你好吗", "NiHkMa"},
        DoubleCase{2, "ojoj", "安安", "OjOj"}));

// Without a scheme, the sub-method parameter is never set. The input is the scheme-1 case
// "woviasgorf", so this checks that the default matches scheme 1.
TEST_F(Typing, DoublePinyinDefaultsToSchemeOne) {
    Instance in(engine, ORR_METHOD_DOUBLE_PINYIN);
    in.type("woviasgorf");
    EXPECT_EQ("我是中国人", in.first());
}

// For shape codes, the expected key-space equals the typed keys.
struct CodeCase {
    int method;
    const char* keys;
    const char* word;
    int count;  // -1: not checked
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << "method" << c.method << " " << c.keys; }

class ShapeCodes : public Typing, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ShapeCodes, FirstCandidate) {
    Instance in(engine, GetParam().method);
    ASSERT_EQ(0, in.type(GetParam().keys));
    EXPECT_EQ(GetParam().word, in.first());
    if (GetParam().count >= 0) {
        EXPECT_EQ(GetParam().count, in.count());
    }
    EXPECT_EQ(GetParam().keys, in.result(0).keys);
}

INSTANTIATE_TEST_SUITE_P(
    WubiAndStroke, ShapeCodes,
    ::testing::Values(CodeCase{ORR_METHOD_WUBI, "a", "工", -1}, CodeCase{ORR_METHOD_WUBI, "aa", "式", -1},
                      CodeCase{ORR_METHOD_WUBI, "trnt", "我", 1},
                      CodeCase{ORR_METHOD_WUBI, "wqvb", "你好", 1}, CodeCase{ORR_METHOD_WUBI, "vbg", "好", 1},
                      CodeCase{ORR_METHOD_WUBI, "xca", "经", 1}, CodeCase{ORR_METHOD_STROKE, "1", "一", -1},
                      CodeCase{ORR_METHOD_STROKE, "2512", "中", 1},
                      CodeCase{ORR_METHOD_STROKE, "34", "人", 3},
                      CodeCase{ORR_METHOD_STROKE, "66", "人", -1}));

// Words whose code is exactly "aa" come first, then longer-code words that start with "aa", such
// as 工人.
TEST_F(Typing, WubiPrefixCandidatesFollowExactOnes) {
    Instance in(engine, ORR_METHOD_WUBI);
    in.type("aa");
    const auto words = in.words();
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ("式", words[0]);
    EXPECT_EQ("戒", words[1]);
    EXPECT_NE(-1, in.indexOf("工人"));
}

// Letter keys typed in stroke mode come back as digit stroke codes in the key-space.
TEST_F(Typing, StrokeLettersAreStrokeDigits) {
    Instance in(engine, ORR_METHOD_STROKE);
    in.type("szhs");
    EXPECT_EQ("中", in.first());
    EXPECT_EQ("2512", in.result(0).keys);
}

// Each method refuses a key outside its own key set. The refused pinyin key also leaves no
// candidates.
TEST_F(Typing, KeysOutsideTheMethodAreRefused) {
    Instance wubi(engine, ORR_METHOD_WUBI);
    EXPECT_EQ(ORR_E_BAD_KEY, wubi.type("'"));
    Instance stroke(engine, ORR_METHOD_STROKE);
    EXPECT_EQ(ORR_E_BAD_KEY, stroke.type("a"));
    Instance pinyin(engine, ORR_METHOD_PINYIN);
    EXPECT_EQ(ORR_E_BAD_KEY, pinyin.type("1"));
    EXPECT_EQ(0, pinyin.count());
}

}  // namespace
