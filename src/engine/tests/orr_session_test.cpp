// The key session's rules through the real engine: editing, choosing (partial
// and complete), undo, wubi auto-commit, stroke mode and the settings it reads.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "session_keys.h"

using namespace enginetest;

namespace {

// Looks at the two user files, counted. A look at one waits a moment for a
// look at the other to begin: on a slow disk the reset waits for one look
// when they are taken together, for two when one follows the other.
struct Looks {
    // Guards every field below; countLook holds it while counting and releases it only while
    // waiting.
    std::mutex mutex;
    // Notified whenever a look begins, so a look that is waiting for its partner wakes up.
    std::condition_variable changed;
    // Paths of the user dictionary and the phrase file; they are compared by content with the path
    // that stat is given.
    std::string dict, custom;
    // The key's own looks at the dictionary. The save's write looks at it
    // too, on the writer's thread, which the key does not wait for (and
    // which a busy machine may run before the key has returned).
    std::thread::id key;
    // Looks at dict made on the key's thread only, zeroed before each word.
    int dictLooks = 0;
    // Looks under way at this moment; together keeps the highest value it reached.
    int inFlight = 0;
    int together = 0;  // the most looks under way at once
};
// Read by the stat override on any thread; null while nothing is being counted, and set only
// around a single choose call.
std::atomic<Looks*> gLooks{nullptr};

// Counts one look and keeps it open until a second look has been under way at the same time, or
// ten seconds pass, so together reads 2 only when the two files were looked at concurrently.
void countLook(Looks& looks, const char* path) {
    std::unique_lock<std::mutex> lock(looks.mutex);
    // The std::string is compared with the C path by content; a look by the writer's thread is
    // left out of dictLooks.
    if (path == looks.dict && std::this_thread::get_id() == looks.key) ++looks.dictLooks;
    ++looks.inFlight;
    looks.together = std::max(looks.together, looks.inFlight);
    // Wakes a look already waiting, whose predicate now sees together at 2 if this look is its
    // partner.
    looks.changed.notify_all();
    // Long enough for a busy machine to start the other look; only a look
    // taken alone waits it out (the other, once begun, may end first).
    looks.changed.wait_for(lock, std::chrono::seconds(10), [&] { return looks.together == 2; });
    // Once together has reached 2 it stays there until the test zeroes it, so any later look of
    // the same word passes without waiting.
    --looks.inFlight;
}

}  // namespace

// Defining stat in the test binary routes the stat calls made in this process through here; the
// real function is looked up once with RTLD_NEXT, and every call still reaches it.
extern "C" int stat(const char* path, struct stat* st) {
    typedef int (*StatFn)(const char*, struct stat*);
    static const StatFn real = reinterpret_cast<StatFn>(dlsym(RTLD_NEXT, "stat"));
    // Loaded once, so the pointer that is checked is the one that is used even if the test clears
    // gLooks in between.
    Looks* looks = gLooks;
    if (looks && (path == looks->dict || path == looks->custom)) countLook(*looks, path);
    return real(path, st);
}

namespace {

// Setting lists the fixture applies; full pinyin adds none, while double pinyin and wubi set the
// keys shown.
const std::vector<Setting> kFullPinyin = {};
const std::vector<Setting> kDoublePinyin = {{"phonetic/phonetic_habit", "2"},
                                            {"phonetic/double_phonetic_plan", "1"}};
const std::vector<Setting> kWubi = {{"common/input_mode", "2"}};

// One row: the settings, the keys in keySequence notation, the last key's result, then the
// session's keys, cursor and stroke state afterwards.
struct KeyCase {
    const char* name;
    std::vector<Setting> settings;
    std::string keys;
    // Result of the last key only; the results of earlier keys are not checked.
    ProcessKeyResult last;
    std::string input;
    // Keys to the right of the cursor: in nhao{L}{L}{L}i, three lefts put the cursor before hao
    // and i is inserted there, giving nihao with 3 keys still to its right.
    int leftOffset;
    bool stroke;
};

// Lets test output name a parameter by its row name instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyRules : public SessionTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyRules, LastResultAndInput) {
    const KeyCase& c = GetParam();
    // The row's settings go in before the first key is typed.
    settings(c.settings);
    EXPECT_EQ(c.last, type(c.keys));
    EXPECT_EQ(c.input, sess.keys());
    EXPECT_EQ(c.leftOffset, sess.leftOffset());
    EXPECT_EQ(c.stroke, sess.isStroke());
}

// Worked rows: sixty-one a's leave sixty in the buffer; nihao, two lefts, then Delete removes the
// a after the cursor, leaving niho with one key to its right; BackSpace with the cursor at the
// start moves it to the end and deletes nothing; after u' the letters h s p n z x enter as 1 to 6,
// and a space leaves stroke mode.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyRules,
    ::testing::Values(
        KeyCase{"upperOnEmptyGoesOn", kFullPinyin, "A", ORR_TO_PROCESS, "", 0, false},
        KeyCase{"upperWithinIsLowered", kFullPinyin, "nA", ORR_DISPLAY_CANDWORDS, "na", 0, false},
        KeyCase{"sixtyFirstKeyIgnored", kFullPinyin, std::string(61, 'a'), ORR_DISPLAY_CANDWORDS,
                std::string(60, 'a'), 0, false},
        KeyCase{"apostropheFirstGoesOn", kFullPinyin, "'", ORR_TO_PROCESS, "", 0, false},
        KeyCase{"apostropheAfterApostrophe", kFullPinyin, "n''", ORR_DISPLAY_CANDWORDS, "n'", 0, false},
        KeyCase{"apostropheBeforeApostrophe", kFullPinyin, "n'i{L}{L}'", ORR_DISPLAY_CANDWORDS, "n'i", 2,
                false},
        KeyCase{"apostropheAtCursorStart", kFullPinyin, "ni{L}{L}'", ORR_DISPLAY_CANDWORDS, "ni", 2, false},
        KeyCase{"insertAtCursor", kFullPinyin, "nhao{L}{L}{L}i", ORR_DISPLAY_CANDWORDS, "nihao", 3, false},
        KeyCase{"wubiLowerZ", kWubi, "z", ORR_DISPLAY_CANDWORDS, "", 0, false},
        KeyCase{"wubiUpperZWithin", kWubi, "aZ", ORR_DISPLAY_CANDWORDS, "a", 0, false},
        KeyCase{"zeroWithinDoesNothing", kFullPinyin, "ni0", ORR_DISPLAY_CANDWORDS, "ni", 0, false},
        KeyCase{"returnWithinIsTaken", kFullPinyin, "ni{RET}", ORR_DISPLAY_CANDWORDS, "ni", 0, false},
        KeyCase{"bracketOnEmptyCommits", kFullPinyin, "[", ORR_COMMIT_RESULT, "", 0, false},
        KeyCase{"punctuationOnEmptyGoesOn", kFullPinyin, ",", ORR_TO_PROCESS, "", 0, false},
        KeyCase{"returnOnEmptyGoesOn", kFullPinyin, "{RET}", ORR_TO_PROCESS, "", 0, false},
        KeyCase{"spaceWithinCommits", kFullPinyin, "ni{SP}", ORR_COMMIT_RESULT, "ni", 0, false},
        KeyCase{"escapeClears", kFullPinyin, "nihao{ESC}", ORR_DISPLAY_CANDWORDS, "", 0, false},
        KeyCase{"backspaceAtStartMovesCursorToEnd", kFullPinyin, "nihao{L}{L}{L}{L}{L}{BS}",
                ORR_DISPLAY_CANDWORDS, "nihao", 0, false},
        KeyCase{"backspaceBeforeCursor", kFullPinyin, "nihao{L}{L}{BS}", ORR_DISPLAY_CANDWORDS, "niao", 2,
                false},
        KeyCase{"deleteAfterCursor", kFullPinyin, "nihao{L}{L}{DEL}", ORR_DISPLAY_CANDWORDS, "niho", 1,
                false},
        KeyCase{"deleteAtEndDoesNothing", kFullPinyin, "nihao{DEL}", ORR_DISPLAY_CANDWORDS, "nihao", 0,
                false},
        KeyCase{"leadingApostropheGoesWithFirstKey", kFullPinyin, "n'i{L}{L}{BS}", ORR_DISPLAY_CANDWORDS, "i",
                1, false},
        KeyCase{"backspaceEmptiesAndResets", kFullPinyin, "n{BS}", ORR_DISPLAY_CANDWORDS, "", 0, false},
        KeyCase{"cursorStopsAtStart", kFullPinyin, "ni{L}{L}{L}{L}", ORR_DISPLAY_CANDWORDS, "ni", 2, false},
        KeyCase{"cursorRightStopsAtEnd", kFullPinyin, "ni{L}{R}{R}", ORR_DISPLAY_CANDWORDS, "ni", 0, false},
        KeyCase{"doublePinyinApostropheOnEmpty", kDoublePinyin, "'", ORR_TO_PROCESS, "", 0, false},
        KeyCase{"doublePinyinApostropheIgnored", kDoublePinyin, "m'", ORR_DISPLAY_CANDWORDS, "m", 0, false},
        KeyCase{"doublePinyinSemicolonSeparates", kDoublePinyin, "xi;", ORR_DISPLAY_CANDWORDS, "xi'", 0,
                false},
        KeyCase{"strokeModeByApostrophe", kFullPinyin, "u'", ORR_DISPLAY_CANDWORDS, "", 0, true},
        KeyCase{"strokeLettersAreDigits", kFullPinyin, "u'hspnzx", ORR_DISPLAY_CANDWORDS, "123456", 0, true},
        KeyCase{"strokeModeLeftByOtherKey", kFullPinyin, "u'{SP}", ORR_DISPLAY_CANDWORDS, "", 0, false}));

TEST_F(SessionTest, PartialChoiceThenTheRestCommitsOnce) {
    // A partial choice keeps all seven keys and commits nothing; choosing the rest commits the
    // joined text once, learns it as one word and records only the last part as lastContent.
    type("nihaoma");
    EXPECT_EQ("", chooseShown("你好")) << "a partial choice commits nothing";
    ASSERT_EQ(1u, sess.sWords().size());
    EXPECT_EQ("nihaoma", sess.keys());
    EXPECT_EQ("吗", page().at(0));
    EXPECT_EQ("你好吗", choose('1'));
    EXPECT_TRUE(sess.keys().empty());
    EXPECT_TRUE(sess.sWords().empty());
    EXPECT_EQ("吗", sess.lastContent());
    EXPECT_EQ(1, e.userwordCount()) << "the joined word is learned once";
    EXPECT_EQ(1, e.unsavedWords());
    EXPECT_EQ(ORR_TO_PROCESS, key(' ')) << "nothing left to commit";
}

TEST_F(SessionTest, BackSpaceUndoesAPartialChoice) {
    type("nihaoma");
    chooseShown("你好");
    ASSERT_EQ(1u, sess.sWords().size());
    // BackSpace right after a partial choice drops the choice, not a letter, so the whole word
    // returns as the first candidate.
    EXPECT_EQ(ORR_DISPLAY_CANDWORDS, key(ORR_KEY_BACKSPACE));
    EXPECT_TRUE(sess.sWords().empty());
    EXPECT_EQ("nihaoma", sess.keys()) << "the letters stay";
    EXPECT_EQ("你好吗", page().at(0));
    EXPECT_EQ("你好吗", choose(' '));
}

TEST_F(SessionTest, CursorCannotEnterTheChosenPart) {
    type("nihaoma");
    chooseShown("你好");
    // The chosen part covers nihao and leaves ma, so four lefts stop with two keys to the right of
    // the cursor, at the edge of the chosen part.
    type("{L}{L}{L}{L}");
    EXPECT_EQ(2, sess.leftOffset());
    type("{BS}");
    EXPECT_TRUE(sess.sWords().empty()) << "BackSpace undoes the choice first";
}

struct WubiCase {
    // Value of the wubi habit setting for the row.
    const char* decklink;
    const char* keys;
    ProcessKeyResult last;
    // Text GetCommit must give; empty when the last key does not commit.
    const char* committed;
};

class WubiAutoCommit : public SessionTest, public ::testing::WithParamInterface<WubiCase> {};

TEST_P(WubiAutoCommit, UniqueFourKeyCode) {
    settings({{"common/input_mode", "2"}, {"five_stroke/five_stroke_habit_decklink", GetParam().decklink}});
    const std::vector<OrrKeySym> keys = keySequence(GetParam().keys);
    ProcessKeyResult r = ORR_TO_PROCESS;
    // Only the last key's result counts: with the setting at 1 the fourth key of trnt or aaww
    // commits, while the setting at 0, or only two keys, just shows candidates.
    for (OrrKeySym k : keys) r = key(k);
    EXPECT_EQ(GetParam().last, r);
    std::string text;
    // GetCommit is asked only after a commit result, with the key that caused it, and must leave
    // the key buffer empty.
    if (r == ORR_COMMIT_RESULT) {
        EXPECT_TRUE(sess.GetCommit(&e, keys.back(), text));
        EXPECT_TRUE(sess.keys().empty());
    }
    EXPECT_EQ(GetParam().committed, text);
}

INSTANTIATE_TEST_SUITE_P(Table, WubiAutoCommit,
                         ::testing::Values(WubiCase{"1", "trnt", ORR_COMMIT_RESULT, "我"},
                                           WubiCase{"1", "aaww", ORR_COMMIT_RESULT, "工人"},
                                           WubiCase{"0", "trnt", ORR_DISPLAY_CANDWORDS, ""},
                                           WubiCase{"1", "aa", ORR_DISPLAY_CANDWORDS, ""}));

TEST_F(SessionTest, WubiSpaceCommitsTheFirstCode) {
    settings(kWubi);
    type("aa");
    // In wubi a space commits the first candidate of aa.
    EXPECT_EQ("式", choose(' '));
}

TEST_F(SessionTest, StrokeModeByTheHintAndItsCommit) {
    // u shows the stroke-mode hint as its third candidate; choosing it with 3 commits nothing and
    // enters stroke mode with empty keys, where h and s then enter as 1 and 2.
    type("u");
    ASSERT_GE(page().size(), 3u);
    EXPECT_EQ("笔画模式", page()[2]);
    EXPECT_EQ("", choose('3'));
    EXPECT_TRUE(sess.isStroke());
    EXPECT_TRUE(sess.keys().empty());
    type("hs");
    EXPECT_EQ("12", sess.keys());
    EXPECT_EQ("十", choose(' '));
    EXPECT_FALSE(sess.isStroke()) << "the commit resets";
}

TEST_F(SessionTest, NoEngineInstancePassesKeysOn) {
    // With the engine released no instance can be made: letters pass on and leave no keys, yet the
    // brackets and the backquote still commit their full-width marks.
    e.UnloadResource(-1);
    e.Release();
    EXPECT_EQ(ORR_TO_PROCESS, key('a'));
    EXPECT_TRUE(sess.keys().empty());
    EXPECT_EQ("【", choose('['));
    EXPECT_EQ("】", choose(']'));
    EXPECT_EQ("·", choose('`'));
    // The engine is started again so the fixture's tear-down finds one.
    ASSERT_EQ(0, e.Init(wubiDir().c_str()));
}

TEST_F(SessionTest, CommittedWordIsTheNextPrecedingTextUntilAnOutsideReset) {
    type("nihao");
    EXPECT_EQ("你好", choose(' '));
    EXPECT_EQ("你好", sess.lastContent());
    // A reset with false keeps the committed word as preceding text; a reset with true clears it
    // and drops the instance.
    sess.Reset(&e, false);
    EXPECT_EQ("你好", sess.lastContent());
    type("ma");  // a new instance gets the preceding text
    EXPECT_NE(nullptr, sess.inst());
    sess.Reset(&e, true);
    EXPECT_TRUE(sess.lastContent().empty());
    EXPECT_EQ(nullptr, sess.inst());
}

TEST_F(SessionTest, PhraseOutsideTheBmpRoundTrips) {
    // The phrase holds a character outside the BMP, which must come through the reload, the page
    // and the commit unchanged.
    testsupport::writeFile(usercustomPath(), utf16leFile("jy=1,\xF0\xA0\xAE\xB7野家\n"));
    // Both times are set to a fixed past instant, so the file's stamp changes along with its
    // content.
    struct timeval past[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(0, utimes(usercustomPath().c_str(), past));
    sess.Reset(&e, true);  // an input reset picks the replaced file up
    // The reload the reset started may still be running behind it; finishing it first makes the
    // new phrase available before typing.
    ASSERT_EQ(0, e.FinishUserFileReloads());
    type("jy");
    EXPECT_EQ("\xF0\xA0\xAE\xB7野家", page().at(0));
    EXPECT_EQ("\xF0\xA0\xAE\xB7野家", choose(' '));
    EXPECT_EQ(1, e.unsavedWords()) << "learned";
}

struct FuzzyCase {
    // Fuzzy-syllable string handed to convertFuzzypy; mask is the value it must return.
    const char* setting;
    int mask;
};

class Fuzzy : public ::testing::TestWithParam<FuzzyCase> {};

// Each of the nine binary digits adds its own mask, and all nine give the union 0x30FFFF; a string
// of another length, or one not made of binary digits, gives 0.
TEST_P(Fuzzy, MaskOfTheSetting) { EXPECT_EQ(GetParam().mask, convertFuzzypy(GetParam().setting)); }

INSTANTIATE_TEST_SUITE_P(Table, Fuzzy,
                         ::testing::Values(FuzzyCase{"0", 0}, FuzzyCase{"000000000", 0},
                                           FuzzyCase{"100000000", 0x0003}, FuzzyCase{"010000000", 0x000C},
                                           FuzzyCase{"000100000", 0x300000}, FuzzyCase{"000010000", 0x0300},
                                           FuzzyCase{"000000001", 0xC000}, FuzzyCase{"111111111", 0x30FFFF},
                                           FuzzyCase{"1000000000", 0},  // bits above 8 add nothing
                                           FuzzyCase{"z=zh", 0},        // not binary digits
                                           FuzzyCase{"", 0}));

struct InitCase {
    // Page size and page-key flags that Init must derive from the row's settings.
    std::vector<Setting> settings;
    int candNum;
    int pageBits;
};

class InitFromSettings : public SessionTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitFromSettings, PageSizeAndPageKeys) {
    settings(GetParam().settings);
    ASSERT_TRUE(sess.Init(&e));
    EXPECT_EQ(GetParam().candNum, sess.candNum());
    EXPECT_EQ(GetParam().pageBits, sess.pageBtnCtl());
}

// Page size: unset gives 5, 9 stays, 0 falls back to 5 and 1000000 is capped at 100. Page keys
// read as three binary digits, first highest: 100 is 4 and 011 is 3, while text that is not binary
// keeps the default 7.
INSTANTIATE_TEST_SUITE_P(
    Table, InitFromSettings,
    ::testing::Values(
        InitCase{{}, 5, 7},
        InitCase{{{"common/preliminary_word_num", "9"}, {"shortcut/page_turning_shortcut", "100"}}, 9, 4},
        InitCase{{{"common/preliminary_word_num", "0"}, {"shortcut/page_turning_shortcut", "011"}}, 5, 3},
        InitCase{{{"common/preliminary_word_num", "1000000"}, {"shortcut/page_turning_shortcut", "abc"}},
                 100,
                 7}));

TEST_F(SessionTest, RefusedPlanStillLeavesATypingSession) {
    // Init reports the refused plan with false, yet the page size is still set and typing still
    // yields candidates.
    settings({{"phonetic/phonetic_habit", "2"}, {"phonetic/double_phonetic_plan", "99"}});
    EXPECT_FALSE(sess.Init(&e)) << "the refused plan is reported";
    EXPECT_EQ(5, sess.candNum());
    type("ni");
    EXPECT_FALSE(page().empty()) << "candidates are shown despite the refused plan";
}

TEST_F(SessionTest, PageKeysFollowTheSetting) {
    // With the setting 100, only the comma and period page keys are left: equals turns no page,
    // period moves to page 1 and comma goes back to 0.
    settings({{"shortcut/page_turning_shortcut", "100"}});
    type("s");
    // Shows the first page so that there is a page to turn.
    page();
    type("=");
    EXPECT_EQ(0, sess.pageNo()) << "minus and equals are off";
    type(".");
    EXPECT_EQ(1, sess.pageNo());
    type(",");
    EXPECT_EQ(0, sess.pageNo());
}

TEST_F(SessionTest, FuzzySyllablesReachTheEngine) {
    // The first fuzzy digit alone, mask 0x0003, is enough for zongguo to give 中国.
    settings({{"phonetic/fuzzy_syllables", "100000000"}});
    type("zongguo");
    EXPECT_EQ("中国", page().at(0));
}

// On a slow disk each look at a user file costs the key its time: the reset
// looks at the two files together, and the save of the fifth word takes the
// reset's look at the dictionary instead of looking again, unless the key
// took as long as that look serves for (here set, so that how busy the
// machine is does not matter).
struct SavingKeyCase {
    const char* name;
    // Handed to setLookServes: how long the reset's look at the dictionary may serve the save that
    // follows it.
    std::chrono::milliseconds lookServes;
    // Expected dictLooks for the last, saving word; every earlier word expects exactly one.
    int fifthWordLooks;  // the saving key's looks at the dictionary
};

void PrintTo(const SavingKeyCase& c, std::ostream* os) { *os << c.name; }

class SavingKey : public SessionTest, public ::testing::WithParamInterface<SavingKeyCase> {};

TEST_P(SavingKey, LooksAtEachUserFileOnceAndTogether) {
    e.setLookServes(GetParam().lookServes);
    Looks looks;
    looks.dict = userdictPath();
    looks.custom = usercustomPath();
    looks.key = std::this_thread::get_id();
    for (int word = 1; word <= Engine::PER_COUNT; ++word) {
        // Typing comes before counting, so only the choose of each word is counted; PER_COUNT
        // words make the last of them the saving word.
        type("ta");
        // Counters are zeroed before the pointer is published, so the stat override never sees the
        // previous word's counts.
        looks.dictLooks = looks.together = 0;
        gLooks = &looks;
        const std::string committed = choose('1');
        // Cleared at once, so looks made after the key returned, such as the writer's, go
        // uncounted.
        gLooks = nullptr;
        EXPECT_EQ("他", committed);
        EXPECT_EQ(word < Engine::PER_COUNT ? 1 : GetParam().fifthWordLooks, looks.dictLooks)
            << "word " << word;
        // together at 2 means the two user files were looked at concurrently during that key.
        EXPECT_EQ(2, looks.together) << "word " << word;
    }
    // Waits for the writer's thread; the saving word's file must then be on disk with nothing left
    // unsaved.
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_TRUE(testsupport::fileExists(userdictPath())) << "the fifth word saved";
    EXPECT_EQ(0, e.unsavedWords());
}

// One hour outlasts any key, so the reset's look serves the save; zero never does, so the save
// looks again.
INSTANTIATE_TEST_SUITE_P(Table, SavingKey,
                         ::testing::Values(SavingKeyCase{"TheResetsLookServes", std::chrono::hours(1), 1},
                                           SavingKeyCase{"TheResetsLookNoLongerServes",
                                                         std::chrono::milliseconds(0), 2}),
                         [](const ::testing::TestParamInfo<SavingKeyCase>& info) { return info.param.name; });

}  // namespace
