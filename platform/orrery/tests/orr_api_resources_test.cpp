// Resources, learning and the one-shot services through the C entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "orr_client.h"
#include "test_support.h"

using namespace orrtest;

namespace {

const std::string kRes = ORRERY_FIXTURE_RES;

// Encodes UTF-8 text as UTF-16LE bytes, low byte first, starting with the FF FE byte-order mark
// unless bom is false. For example, 'a' (0x0061) becomes 61 00. This is the byte form the
// RES_LOAD_TXT_UNICODE payloads take in these tests.
std::string utf16le(const std::string& utf8, bool bom = true) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t c : u16(utf8)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Every test loads the full standard set: the main dictionary, plus a user dictionary and custom
// phrases whose files live in that test's own temporary folder, so each test starts from empty
// user files.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, engine.createResult());
        ASSERT_EQ(0,
                  engine.loadStandard(kRes + "/ime", tmp.file("userdict.bin"), tmp.file("usercustom.bin")));
    }
    testsupport::TempDir tmp;
    Engine engine{kRes + "/wubi"};
};

// Custom lines read "keys=position,word". Position 2 for nh puts 你好呀 second, after the
// dictionary's 你好. Lines without "=", and lines with a non-numeric position such as nh=x, are
// skipped and the load still succeeds. The phrase's key text comes back capitalised as "Nh", and
// qvsy at position 1 ranks first.
TEST_F(Resources, CustomPhraseAtItsPosition) {
    ASSERT_EQ(0, engine.unload(RESID_CUSTOM, "USER_CUSTOM"));
    ASSERT_EQ(0, engine.loadBytes(RESID_CUSTOM, "USER_CUSTOM",
                                  utf16le("qvsy=1,塔文栖语\nnh=2,你好呀\nbad line\nnh=x,否\n"),
                                  RES_LOAD_TXT_UNICODE));
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nh");
    const auto words = in.words();
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ("你好", words[0]);
    EXPECT_EQ("你好呀", words[1]);
    EXPECT_EQ("Nh", in.result(1).keys);
    EXPECT_EQ(-1, in.indexOf("否"));

    Instance q(engine, ORR_METHOD_PINYIN);
    q.type("qvsy");
    EXPECT_EQ("塔文栖语", q.first());
}

// Saving as text returns exactly the UTF-16LE bytes that were loaded, BOM included, so a
// load-then-save round trip of well-formed lines changes nothing.
TEST_F(Resources, CustomPhrasesSaveAsText) {
    ASSERT_EQ(0, engine.unload(RESID_CUSTOM, "USER_CUSTOM"));
    const std::string bytes = utf16le("ab=1,甲\ncd=3,乙\n");
    ASSERT_EQ(0, engine.loadBytes(RESID_CUSTOM, "USER_CUSTOM", bytes, RES_LOAD_TXT_UNICODE));
    int rc = -1;
    EXPECT_EQ(bytes, engine.save(RESID_CUSTOM, "USER_CUSTOM", RES_SAVE_TXT, &rc));
    EXPECT_EQ(0, rc);
}

// Learns the candidate `word` of `keys` the way the module does after a commit.
std::string firstFor(Engine& engine, const std::string& keys) {
    // Returns the top candidate after typing keys on a fresh pinyin instance. The instance is
    // discarded, so nothing is chosen or learned.
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type(keys);
    return in.first();
}

// Finds word among the candidates of keys and learns that candidate's intercode, as a commit
// would. A failed ASSERT here returns only from this helper, and the calling test goes on running.
void learnCandidate(Engine& engine, const std::string& keys, const std::string& word) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type(keys);
    const int index = in.indexOf(word);
    ASSERT_GE(index, 0) << word;
    ASSERT_EQ(0, engine.learn(in.result(index).intercode));
}

// Before learning, 时间 ranks first for shijian. After learning, 事件 ranks first with context
// ORR_SRC_USER. The saved binary, loaded into a fresh engine, gives the same ranking, and saving
// again yields identical bytes, so equal state saves to equal bytes.
TEST_F(Resources, LearnedWordSavedReloadedAndRankedFirst) {
    {
        Instance before(engine, ORR_METHOD_PINYIN);
        before.type("shijian");
        ASSERT_EQ("时间", before.first());
    }
    learnCandidate(engine, "shijian", "事件");
    {
        Instance after(engine, ORR_METHOD_PINYIN);
        after.type("shijian");
        EXPECT_EQ("事件", after.first());
        EXPECT_EQ(ORR_SRC_USER, after.result(0).node.context);
    }
    int rc = -1;
    const std::string saved = engine.save(RESID_USER_DICT, "USER_DICT", RES_SAVE_BIN, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_FALSE(saved.empty());

    // The fresh engine has no createResult call; it holds only the main dictionary and the saved
    // user bytes.
    Engine fresh(kRes + "/wubi");
    ASSERT_EQ(0, fresh.loadFile(RESID_MAIN_DICT, "MAIN_DICT", kRes + "/ime/ime.lit"));
    ASSERT_EQ(0, fresh.loadBytes(RESID_USER_DICT, "USER_DICT", saved));
    EXPECT_EQ("事件", firstFor(fresh, "shijian"));
    EXPECT_EQ(saved, fresh.save(RESID_USER_DICT, "USER_DICT", RES_SAVE_BIN, &rc)) << "same state, same bytes";
}

// The word is built in two steps: choose 先 for the first part, then pick 事 among the remaining
// candidates. Learning the two intercodes concatenated stores 先事 as one word, which then ranks
// first.
TEST_F(Resources, WordsChosenInStepsAreLearnedTogether) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("xianshi");  // no such word: 现 + 是 / 时 ...
    const int prefix = in.indexOf("先");
    ASSERT_GE(prefix, 0);
    const std::u16string first = in.result(prefix).intercode;
    ASSERT_EQ(0, in.choose(prefix));
    const int rest = in.indexOf("事");
    ASSERT_GE(rest, 0);
    ASSERT_EQ(0, engine.learn(first + in.result(rest).intercode));

    Instance next(engine, ORR_METHOD_PINYIN);
    next.type("xianshi");
    EXPECT_EQ("先事", next.first());
}

TEST_F(Resources, LearningAWordGivenAsText) {
    // With WORD_OUTCODE the word is given as characters and its reading is looked up, so typing
    // huaxin finds the learned 画心.
    ASSERT_EQ(0, engine.learn(u16("画心"), WORD_OUTCODE));
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("huaxin");
    EXPECT_EQ("画心", in.first());
    EXPECT_EQ(0, engine.learn(u16("abc"), WORD_OUTCODE)) << "no reading: accepted, not learned";
}

// A single byte flipped in the middle of a saved file is detected, and the load fails with
// ORR_E_RES_FORMAT. The bare 4-byte header "ORUD" is refused too. Empty bytes, on the other hand,
// load as an empty dictionary.
TEST_F(Resources, DamagedUserDictionaryIsRefused) {
    learnCandidate(engine, "shijian", "事件");
    int rc = -1;
    std::string saved = engine.save(RESID_USER_DICT, "USER_DICT", RES_SAVE_BIN, &rc);
    ASSERT_EQ(0, rc);
    saved[saved.size() / 2] ^= 0x55;
    Engine fresh(kRes + "/wubi");
    EXPECT_EQ(ORR_E_RES_FORMAT, fresh.loadBytes(RESID_USER_DICT, "USER_DICT", saved));
    EXPECT_EQ(ORR_E_RES_FORMAT, fresh.loadBytes(RESID_USER_DICT, "USER_DICT", "ORUD"));
    EXPECT_EQ(0, fresh.loadBytes(RESID_USER_DICT, "USER_DICT", "")) << "no file: empty dictionary";
}

// Save uses a two-call sizing protocol. A save with null memory returns 0 and writes the required
// size into memorysize. A buffer one byte short returns ORR_E_BUFFER_TOO_SMALL and reports the
// needed size again.
TEST_F(Resources, SaveBufferTooSmallReportsTheSize) {
    learnCandidate(engine, "shijian", "事件");
    ResSaveParam p{RESID_USER_DICT, "USER_DICT", nullptr, -1};
    ASSERT_EQ(0, api().resSave(engine.handle(), &p, RES_SAVE_BIN));
    const int32_t needed = p.memorysize;
    std::string buffer(needed, '\0');
    p.memory = &buffer[0];
    p.memorysize = needed - 1;
    EXPECT_EQ(ORR_E_BUFFER_TOO_SMALL, api().resSave(engine.handle(), &p, RES_SAVE_BIN));
    EXPECT_EQ(needed, p.memorysize);
}

// The save asks for the size, then the bytes: the bytes are those of the
// moment the size was asked, though words were learned in between (the
// module makes them on another thread while typing goes on).
TEST_F(Resources, SavedBytesAreThoseOfTheMomentTheSizeWasAsked) {
    learnCandidate(engine, "shijian", "事件");
    ResSaveParam p{RESID_USER_DICT, "USER_DICT", nullptr, -1};
    ASSERT_EQ(0, api().resSave(engine.handle(), &p, RES_SAVE_BIN));
    learnCandidate(engine, "ta", "她");
    // The buffer is sized from the first call and receives that snapshot. 她, learned in between,
    // is absent from the fresh engine, while a later save of the same engine includes it and so
    // differs.
    std::string bytes(static_cast<size_t>(p.memorysize), '\0');
    p.memory = &bytes[0];
    ASSERT_EQ(0, api().resSave(engine.handle(), &p, RES_SAVE_BIN));
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), p.memorysize);

    Engine fresh(kRes + "/wubi");
    ASSERT_EQ(0, fresh.loadFile(RESID_MAIN_DICT, "MAIN_DICT", kRes + "/ime/ime.lit"));
    ASSERT_EQ(0, fresh.loadBytes(RESID_USER_DICT, "USER_DICT", bytes));
    EXPECT_EQ("事件", firstFor(fresh, "shijian"));
    EXPECT_NE("她", firstFor(fresh, "ta")) << "learned after the size was asked";
    EXPECT_NE(bytes, engine.save(RESID_USER_DICT, "USER_DICT", RES_SAVE_BIN, nullptr))
        << "a new save holds it";
}

// RES_DEL with WORD_OUTCODE removes a learned word given as text. Deleting it again returns
// ORR_E_INDEX_RANGE, and the dictionary's 时间 ranks first once more. RES_CLEAR still returns 0
// after the only learned word is gone.
TEST_F(Resources, DeleteAndClearUserWords) {
    learnCandidate(engine, "shijian", "事件");
    const std::u16string word = u16("事件");
    ResModifyUserDictParam p{};
    p.head = {RESID_USER_DICT, static_cast<int32_t>(sizeof(ModifyUserDictParam))};
    p.param = {reinterpret_cast<const pyUInt16*>(word.data()), 2, WORD_OUTCODE, 0};
    EXPECT_EQ(0, api().resModify(engine.handle(), &p, RES_DEL));
    EXPECT_EQ(ORR_E_INDEX_RANGE, api().resModify(engine.handle(), &p, RES_DEL));
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("shijian");
    EXPECT_EQ("时间", in.first());
    EXPECT_EQ(0, api().resModify(engine.handle(), &p, RES_CLEAR));
}

// Class dictionary lines read "word\tspaced pinyin\tfrequency". Each file loads under its own path
// as the name, so several can be loaded at once, and their words carry context ORR_SRC_CLOUD.
// Unloading one name removes only that file's words, and a second unload of it reports
// ORR_E_RES_NOT_LOADED.
TEST_F(Resources, CloudDictionariesByName) {
    const std::string a = tmp.file("a.bin");
    const std::string b = tmp.file("b.bin");
    testsupport::writeFile(a, "塔文栖语\tta wen qi yu\t100\n");
    testsupport::writeFile(b, "卡斯特\tka si te\t100\n");
    ASSERT_EQ(0, engine.loadFile(RESID_CLASS_DICT, a, a));
    ASSERT_EQ(0, engine.loadFile(RESID_CLASS_DICT, b, b));
    {
        Instance in(engine, ORR_METHOD_PINYIN);
        in.type("tawenqiyu");
        EXPECT_EQ("塔文栖语", in.first());
        EXPECT_EQ(ORR_SRC_CLOUD, in.result(0).node.context);
    }
    ASSERT_EQ(0, engine.unload(RESID_CLASS_DICT, a));
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, engine.unload(RESID_CLASS_DICT, a));
    Instance after(engine, ORR_METHOD_PINYIN);
    after.type("tawenqiyu");
    EXPECT_NE("塔文栖语", after.first());
    Instance other(engine, ORR_METHOD_PINYIN);
    other.type("kasite");
    EXPECT_EQ("卡斯特", other.first());
}

// An instance opened before the load sees the new word when its result is next read, without
// retyping.
TEST_F(Resources, LoadedResourceChangesAnOpenInstance) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("tawenqiyu");
    EXPECT_NE("塔文栖语", in.first());
    const std::string a = tmp.file("a.bin");
    testsupport::writeFile(a, "塔文栖语\tta wen qi yu\t100\n");
    ASSERT_EQ(0, engine.loadFile(RESID_CLASS_DICT, a, a));
    EXPECT_EQ("塔文栖语", in.first());
}

// Phrases loaded on one thread while another types: each key sees one whole
// list or the other (parsing runs outside the engine's lock; the sanitizer
// build checks the hand-over).
TEST_F(Resources, PhrasesLoadedOnAnotherThreadWhileTyping) {
    // 5000 filler lines make each parse long enough to overlap the typing loop. The two lists hold
    // different kst phrases, at opposite ends of the text.
    std::string filler;
    for (int i = 0; i < 5000; ++i)
        filler += "zz" + std::string(1, static_cast<char>('a' + i % 26)) + "=1,填充\n";
    const std::string lists[] = {utf16le(filler + "kst=1,卡斯特\n"), utf16le("kst=1,克斯特\n" + filler)};
    // List 1 is loaded before the loader starts, so kst already has a phrase when the first
    // instance types.
    ASSERT_EQ(0, engine.loadBytes(RESID_CUSTOM, "USER_CUSTOM", lists[1], RES_LOAD_TXT_UNICODE));
    std::atomic<bool> done{false};
    std::atomic<int> failedLoads{0};
    std::thread loader([&] {
        for (int i = 0; i < 30; ++i) {
            if (engine.loadBytes(RESID_CUSTOM, "USER_CUSTOM", lists[i % 2], RES_LOAD_TXT_UNICODE) != 0)
                ++failedLoads;
        }
        done = true;
    });
    int typed = 0;
    // Typing continues on a fresh instance each pass until the loader has finished all 30 loads,
    // alternating between the two lists.
    while (!done) {
        Instance in(engine, ORR_METHOD_PINYIN);
        in.type("kst");
        const std::string word = in.first();
        EXPECT_TRUE(word == "卡斯特" || word == "克斯特") << word;
        ++typed;
    }
    loader.join();
    EXPECT_EQ(0, failedLoads.load());
    EXPECT_GT(typed, 0);
}

// Association returns continuations of a word, most frequent first. 中国 gives 人 first and also
// offers 的, and 大学 gives 生. A word with no dictionary continuation, such as 龘, returns 0 with zero
// candidates.
TEST_F(Resources, Association) {
    Instance in(engine, ORR_METHOD_PINYIN);
    ASSERT_EQ(0, in.associate("中国"));
    const auto words = in.words();
    EXPECT_NE(words.end(), std::find(words.begin(), words.end(), "人"));
    EXPECT_NE(words.end(), std::find(words.begin(), words.end(), "的"));
    EXPECT_EQ("人", words.front()) << "most frequent continuation first";
    ASSERT_EQ(0, in.associate("大学"));
    EXPECT_EQ("生", in.first());
    ASSERT_EQ(0, in.associate("龘"));
    EXPECT_EQ(0, in.count());
}

struct ConvertCase {
    CodeCvtType type;
    const char* in;
    const char* out;
};

// Names a conversion case by its direction only: t2s or s2t.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << (c.type == TRAD_TO_SIMPLE ? "t2s" : "s2t"); }

class Conversion : public Resources, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(Conversion, Converts) {
    int rc = -1;
    const std::string out = GetParam().type == TRAD_TO_SIMPLE ? engine.toSimplified(GetParam().in, &rc)
                                                              : engine.toTraditional(GetParam().in, &rc);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(GetParam().out, out);
}

// Non-Han text such as abc is copied unchanged. 后 becomes 後 both inside 以后 and alone, and 头发
// becomes 頭髮.
INSTANTIATE_TEST_SUITE_P(Fixture, Conversion,
                         ::testing::Values(ConvertCase{TRAD_TO_SIMPLE, "漢語", "汉语"},
                                           ConvertCase{TRAD_TO_SIMPLE, "學習abc", "学习abc"},
                                           ConvertCase{SIMPLE_TO_TRAD, "汉语", "漢語"},
                                           ConvertCase{SIMPLE_TO_TRAD, "头发", "頭髮"},
                                           ConvertCase{SIMPLE_TO_TRAD, "以后", "以後"},
                                           ConvertCase{SIMPLE_TO_TRAD, "后", "後"}));

struct PinyinCase {
    const char* word;
    const char* pinyin;
};

void PrintTo(const PinyinCase& c, std::ostream* os) { *os << std::string(c.pinyin); }

class WordToPinyin : public Resources, public ::testing::WithParamInterface<PinyinCase> {};

TEST_P(WordToPinyin, Reads) {
    int rc = -1;
    EXPECT_EQ(GetParam().pinyin, engine.wordToPinyin(GetParam().word, &rc));
    EXPECT_EQ(0, rc);
}

// The reading of 鑫 comes from the fixture's per-character readings, since it is a single
// character.
INSTANTIATE_TEST_SUITE_P(Fixture, WordToPinyin,
                         ::testing::Values(PinyinCase{"你好", "ni hao"},
                                           PinyinCase{"中国人", "zhong guo ren"},
                                           PinyinCase{"长城", "chang cheng"}, PinyinCase{"a你", "a ni"},
                                           PinyinCase{"鑫", "xin"}));

// Ten copies of 中国人 read as ten copies of "zhong guo ren", which is 13 units each. With 9 joining
// spaces that makes 139 units plus the terminator, far over the 64-unit buffer.
TEST_F(Resources, WordToPinyinTooLongForTheBuffer) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "中国人";
    const std::u16string word = u16(text);
    pyUInt16 buf[64] = {};
    InWordParam in{reinterpret_cast<const pyUInt16*>(word.data()), static_cast<int32_t>(word.size())};
    OutWordParam out{buf, 64};
    EXPECT_EQ(ORR_E_BUFFER_TOO_SMALL, api().wordToPinyin(engine.handle(), &in, &out));
}

// resQuery fills entry_count for a loaded resource, above 100 for the fixture's main dictionary.
// An unknown name returns ORR_E_RES_NOT_LOADED.
TEST_F(Resources, QueryReportsLoadedResources) {
    ResQueryParam q{RESID_MAIN_DICT, "MAIN_DICT", 0};
    ASSERT_EQ(0, api().resQuery(engine.handle(), &q));
    EXPECT_GT(q.entry_count, 100);
    ResQueryParam missing{RESID_MAIN_DICT, "OTHER", 0};
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, api().resQuery(engine.handle(), &missing));
}

// create returns ORR_E_RES_DIR for a missing folder and ORR_E_INVALID_ARG for either null
// argument. An engine created on a working folder finds its wubi table through orr.cfg, so trnt
// gives 我. The engine on that folder's parent finds no wubi table and gives no candidates.
TEST(EngineCreation, ResourceFolderAndConfiguration) {
    OrrInterface* h = nullptr;
    EXPECT_EQ(ORR_E_RES_DIR, api().create(&h, "/nonexistent/orrery"));
    EXPECT_EQ(ORR_E_INVALID_ARG, api().create(&h, nullptr));
    EXPECT_EQ(ORR_E_INVALID_ARG, api().create(nullptr, "/tmp"));

    // The module's layout: a working folder whose orr.cfg names the table folder.
    testsupport::TempDir work;
    // The config holds a wubi_table=file line, then a line with the table folder.
    testsupport::writeFile(work.file("orr.cfg"), "wubi_table=wubi86.lit\n" + kRes + "/wubi\n");
    Engine engine(work.path());
    ASSERT_EQ(0, engine.createResult());
    Instance in(engine, ORR_METHOD_WUBI);
    in.type("trnt");
    EXPECT_EQ("我", in.first());

    Engine bare(work.path() + "/..");
    ASSERT_EQ(0, bare.createResult());
    Instance none(bare, ORR_METHOD_WUBI);
    none.type("trnt");
    EXPECT_EQ(0, none.count()) << "no wubi table: no candidates";
}

}  // namespace
