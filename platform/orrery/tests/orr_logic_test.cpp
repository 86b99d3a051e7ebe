// The engine's pure logic, without the library boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "byte_io.h"
#include "char_readings.h"
#include "code_table.h"
#include "custom_phrases.h"
#include "double_pinyin_scheme.h"
#include "engine_config.h"
#include "full_pinyin_splitter.h"
#include "fuzzy_rules.h"
#include "intercode.h"
#include "lexicon.h"
#include "lexicon_format.h"
#include "orrery/orr_sdk.h"
#include "session_params.h"
#include "syllable_inventory.h"
#include "text_codec.h"
#include "user_dict.h"

using namespace orrery;

namespace {

// Turns syllable ids into spellings and sorts them, so the tests compare sets of readings whatever
// order the engine returns ids in.
std::vector<std::string> spell(const std::vector<int>& ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(SyllableInventory::spelling(id));
    std::sort(out.begin(), out.end());
    return out;
}

// Checks the invariants that binary search over the inventory needs: spellings are strictly
// ascending, since is_sorted together with adjacent_find rules out duplicates. It also checks that
// idOf round-trips, that an unknown spelling gives -1, that a syllable with no initial gives an
// empty initial, and that prefix search returns every syllable starting with "zho".
TEST(SyllableInventory, SortedAndSearchable) {
    std::vector<std::string> all;
    for (int i = 0; i < SyllableInventory::count(); ++i) all.push_back(SyllableInventory::spelling(i));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
    EXPECT_EQ("zhuang", SyllableInventory::spelling(SyllableInventory::idOf("zhuang")));
    EXPECT_EQ(-1, SyllableInventory::idOf("zhuangg"));
    EXPECT_EQ("zh", SyllableInventory::initialOf("zhuang"));
    EXPECT_EQ("", SyllableInventory::initialOf("ang"));
    EXPECT_EQ((std::vector<std::string>{"zhong", "zhou"}), spell(SyllableInventory::withPrefix("zho")));
}

// One fuzzy case: the typed syllable, the rule bits switched on, and the sorted spellings
// fuzzyVariants must return; the typed syllable itself is never among the expected variants.
struct FuzzyCase {
    const char* typed;
    uint32_t mask;
    std::vector<std::string> variants;
};

// Lets gtest name a failing parameter by its typed text and mask instead of dumping the struct's
// raw bytes.
void PrintTo(const FuzzyCase& c, std::ostream* os) { *os << c.typed << " mask" << c.mask; }

class Fuzzy : public ::testing::TestWithParam<FuzzyCase> {};

TEST_P(Fuzzy, Variants) {
    EXPECT_EQ(GetParam().variants, spell(fuzzyVariants(GetParam().typed, GetParam().mask)));
}

// Each bit works in one direction only. kFuzzyZ_Zh turns "zi" into "zhi" but gives nothing for
// "zhi", which needs kFuzzyZh_Z. Bits combine: "lan" with L_N and An_Ang yields lang, nan and
// nang, which is every mix of the two substitutions. A mask of 0 yields no variants.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Fuzzy,
    ::testing::Values(FuzzyCase{"zi", kFuzzyZ_Zh, {"zhi"}}, FuzzyCase{"zhi", kFuzzyZ_Zh, {}},
                      FuzzyCase{"zhi", kFuzzyZh_Z, {"zi"}}, FuzzyCase{"fong", kFuzzyF_H, {"hong"}},
                      FuzzyCase{"lan", kFuzzyL_N | kFuzzyAn_Ang, {"lang", "nan", "nang"}},
                      FuzzyCase{"xian", kFuzzyAn_Ang, {"xiang"}}, FuzzyCase{"xing", kFuzzyIng_In, {"xin"}},
                      FuzzyCase{"ren", kFuzzyR_L | kFuzzyEn_Eng, {"leng", "reng"}}, FuzzyCase{"ren", 0, {}}));

TEST(FullPinyinSplitter, ApostrophesSeparateSyllables) {
    const SyllableLattice lat = splitFullPinyin("xi'an", {});
    std::vector<std::string> keys;
    for (int a : lat.arcsFrom(0)) keys.push_back(lat.keySpace({a}));
    std::sort(keys.begin(), keys.end());
    // "x" (an initial) and "xi", which takes the apostrophe after it; nothing spans it.
    EXPECT_EQ((std::vector<std::string>{"X", "Xi'"}), keys);
    // Position 3 is just past the apostrophe (x=0, i=1, '=2, a=3), so the arcs that start there
    // read "a" and "an".
    std::vector<std::string> rest;
    for (int a : lat.arcsFrom(3)) rest.push_back(lat.keySpace({a}));
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ((std::vector<std::string>{"A", "An"}), rest);
}

// "zhon" is no complete syllable. The arc over all four letters must offer "zhong" as a partial
// reading, and the arc over "zh" must offer "zhang" through the initial alone. Both alternatives
// must carry a positive penalty. Each flag is assigned rather than OR-ed, so the last matching
// alternative on that arc decides it.
TEST(FullPinyinSplitter, ReadingsAndPenalties) {
    const SyllableLattice lat = splitFullPinyin("zhon", {});
    bool sawPartial = false, sawAbbrev = false;
    for (int a : lat.arcsFrom(0)) {
        const SyllableArc& arc = lat.arc(a);
        for (const SyllableAlt& alt : arc.alts) {
            if (arc.to == 4 && SyllableInventory::spelling(alt.id) == "zhong") sawPartial = alt.penalty > 0;
            if (arc.to == 2 && SyllableInventory::spelling(alt.id) == "zhang") sawAbbrev = alt.penalty > 0;
        }
    }
    EXPECT_TRUE(sawPartial);
    EXPECT_TRUE(sawAbbrev);
}

// A scheme number, the two keys typed in that layout, and one syllable the key pair must be able
// to mean.
struct DoubleCase {
    int scheme;
    const char* keys;
    const char* syllable;
};

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << "scheme" << c.scheme << " " << c.keys; }

class DoublePinyinPairs : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoublePinyinPairs, KeyPairMeansSyllable) {
    const DoublePinyinTable* t = DoublePinyinTable::forScheme(GetParam().scheme);
    ASSERT_NE(nullptr, t);
    // pair can return several ids for one key pair; the test only requires the expected syllable
    // to be among them.
    const auto ids = spell(t->pair(GetParam().keys[0], GetParam().keys[1]));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), GetParam().syllable)) << GetParam().keys;
}

// Every one of the seven schemes is tried. Cases include a bare final ("ang", "an", "ai", "e",
// "ei") and, for scheme 2, the apostrophe key used as a second key.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DoublePinyinPairs,
    ::testing::Values(DoubleCase{1, "as", "zhong"}, DoubleCase{1, "vi", "shi"}, DoubleCase{1, "ei", "chi"},
                      DoubleCase{1, "oh", "ang"}, DoubleCase{2, "vs", "zhong"}, DoubleCase{2, "m'", "ming"},
                      DoubleCase{2, "oj", "an"}, DoubleCase{2, "lv", "lue"}, DoubleCase{3, "it", "sheng"},
                      DoubleCase{3, "ag", "ang"}, DoubleCase{3, "nn", "niu"}, DoubleCase{4, "vs", "zhong"},
                      DoubleCase{4, "ah", "ang"}, DoubleCase{4, "ai", "ai"}, DoubleCase{4, "jl", "jiang"},
                      DoubleCase{5, "ug", "zhuang"}, DoubleCase{5, "ok", "ei"}, DoubleCase{5, "jj", "jiu"},
                      DoubleCase{6, "vs", "zhong"}, DoubleCase{6, "ee", "e"}, DoubleCase{6, "jp", "jun"},
                      DoubleCase{7, "vs", "zhong"}, DoubleCase{7, "ui", "shi"}));

// Only scheme numbers 1 to 7 have tables; 0 and 8 are the edges on either side and return null.
TEST(DoublePinyinPairs, UnknownSchemes) {
    EXPECT_EQ(nullptr, DoublePinyinTable::forScheme(0));
    EXPECT_EQ(nullptr, DoublePinyinTable::forScheme(8));
}

// Queries come only after finish(). A trie node reached from the root by the first syllable id
// lists both one-syllable words, heaviest first: 泥 at 20 before 你 at 10. "ni" has a child for
// "hao" but none for a second "ni".
TEST(Lexicon, TrieAndTextIndex) {
    Lexicon lex;
    std::vector<uint16_t> ni, nihao;
    ASSERT_TRUE(parsePinyin("ni", ni));
    ASSERT_TRUE(parsePinyin("ni'hao", nihao));
    lex.add(u"你", ni, 10);
    lex.add(u"泥", ni, 20);
    lex.add(u"你好", nihao, 5);
    lex.finish();
    const int n = lex.child(lex.root(), ni[0]);
    ASSERT_GE(n, 0);
    ASSERT_EQ(2, lex.wordsEnd(n) - lex.wordsBegin(n));
    EXPECT_EQ(u"泥", lex.entry(*lex.wordsBegin(n)).text) << "heaviest first";
    EXPECT_GE(lex.child(n, nihao[1]), 0);
    EXPECT_EQ(-1, lex.child(n, ni[0]));
    EXPECT_EQ(1u, lex.findText(u"你好").size());
    EXPECT_EQ(1u, lex.withTextPrefix(u"你", 10).size());
}

// The file bytes, the return code parseLexicon must give, and the entry count to check when that
// code is 0.
struct FormatCase {
    std::string bytes;
    int rc;
    size_t entries;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << "rc" << c.rc << " size" << c.bytes.size(); }

class LexiconFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LexiconFormat, Parses) {
    Lexicon lex;
    EXPECT_EQ(GetParam().rc, parseLexicon(GetParam().bytes.data(), GetParam().bytes.size(), lex, nullptr));
    if (GetParam().rc == 0) {
        EXPECT_EQ(GetParam().entries, lex.size());
    }
}

// In the text format each line holds text, a tab, pinyin with spaces or apostrophes between
// syllables, and an optional weight; "#" lines are skipped. A line whose pinyin does not parse
// ("xyzzy") is dropped while the file still succeeds with one entry. A weight that is not a
// number, or a line without a tab, fails the whole file. The three 12-byte "OLIT" headers differ
// in single bytes, and only the middle one parses, with no entries.
INSTANTIATE_TEST_SUITE_P(
    TextAndBinary, LexiconFormat,
    ::testing::Values(FormatCase{"你好\tni hao\t5\n# c\n中\tzhong\n", 0, 2},
                      FormatCase{"你好\tni'hao\n乱\txyzzy\t1\n", 0, 1},
                      FormatCase{"你好\tni hao\tfive\n", ORR_E_RES_FORMAT, 0},
                      FormatCase{"no tab here\n", ORR_E_RES_FORMAT, 0},
                      FormatCase{std::string("OLIT\x01\0\0\0\x01\0\0\0", 12), ORR_E_RES_FORMAT, 0},
                      FormatCase{std::string("OLIT\x01\0\0\0\0\0\0\0", 12), 0, 0},
                      FormatCase{std::string("OLIT\x02\0\0\0\0\0\0\0", 12), ORR_E_RES_FORMAT, 0}));

// A single character and the reading expected for it. With nullptr, the expected value is taken
// from the lexicon instead.
struct ReadingCase {
    const char16_t* unit;
    const char* syllable;  // nullptr: none
};

// Each character's heaviest reading; equal weights take the syllable the
// lexicon's own text search puts first; words of several characters are no
// character's reading.
TEST(CharReadings, HeaviestReadingOfEachCharacter) {
    const std::string text =
        "\xe8\xa1\x8c\txing\t5\n"                 // 行
        "\xe8\xa1\x8c\thang\t9\n"                 // 行, heavier
        "\xe9\x95\xbf\tzhang\t3\n"                // 长
        "\xe9\x95\xbf\tchang\t3\n"                // 长, same weight
        "\xe4\xbd\xa0\xe5\xa5\xbd\tni hao\t7\n";  // 你好
    // size counts every line of the file, the two-character word included, even though that word
    // gives no character a reading.
    CharReadings readings;
    ASSERT_EQ(0, CharReadings::parse(text.data(), text.size(), readings));
    EXPECT_EQ(5u, readings.size()) << "every entry of the file";
    Lexicon lex;
    ASSERT_EQ(0, parseLexicon(text.data(), text.size(), lex, nullptr));
    const ReadingCase cases[] = {{u"行", "hang"}, {u"长", nullptr}, {u"你", nullptr}, {u"好", nullptr}};
    for (const ReadingCase& c : cases) {
        const std::vector<uint32_t> found = lex.findText(c.unit);
        // A null syllable means the expected value is the first syllable of the first entry
        // findText returns, or -1 when the text has no entry of its own. So 长, with two readings
        // of equal weight, must agree with the lexicon's order, and 你 and 好, which appear only
        // inside 你好, expect -1.
        const int expected = c.syllable      ? SyllableInventory::idOf(c.syllable)
                             : found.empty() ? -1
                                             : lex.entry(found.front()).syllables.front();
        EXPECT_EQ(expected, readings.syllableOf(c.unit[0])) << static_cast<int>(c.unit[0]);
    }
    // Pins down the two kinds of null case directly: the tied 长 still has some reading, and 你 has
    // none.
    EXPECT_NE(-1, readings.syllableOf(u'长'));
    EXPECT_EQ(-1, readings.syllableOf(u'你'));
    CharReadings bad;
    EXPECT_EQ(ORR_E_RES_FORMAT, CharReadings::parse("no tab here\n", 12, bad));
}

// Learning 事件 twice keeps one entry with a count of 2, so the dictionary holds two words, not
// three. Serialising what was parsed must give back the very same bytes.
TEST(UserDict, RoundTripIsExact) {
    UserDict d;
    std::vector<uint16_t> ids;
    ASSERT_TRUE(parsePinyin("shi'jian", ids));
    d.learn(u"事件", ids);
    d.learn(u"事件", ids);
    ASSERT_TRUE(parsePinyin("ni", ids));
    d.learn(u"你", ids);
    const std::string bytes = d.serialize();
    UserDict back;
    ASSERT_EQ(0, UserDict::parse(bytes.data(), bytes.size(), back));
    EXPECT_EQ(bytes, back.serialize());
    EXPECT_EQ(2u, back.size());
    std::vector<uint16_t> sj;
    parsePinyin("shi'jian", sj);
    EXPECT_EQ(2u, back.uses(u"事件", sj));
    // In the layout userDictFile writes, byte 10 falls inside the clock field, after the 4-byte
    // magic and 4-byte version. That layout ends with checksum32 over all earlier bytes, and one
    // flipped bit there must make parse fail.
    std::string damaged = bytes;
    damaged[10] ^= 1;
    EXPECT_EQ(ORR_E_RES_FORMAT, UserDict::parse(damaged.data(), damaged.size(), back));
}

// The heaviest weight the user dictionary's search indexes give the text (0: none).
uint32_t searchedUses(const UserDict& d, const std::u16string& text) {
    // A word may be in either the settled or the recent index, so both are searched and the
    // largest weight wins.
    uint32_t best = 0;
    for (const Lexicon* lex : {&d.settledLexicon(), &d.recentLexicon()}) {
        for (uint32_t i : lex->findText(text)) best = std::max(best, lex->entry(i).weight);
    }
    return best;
}

// A learned word is searchable at once with its current count, whichever
// index holds it, across the rebuilds of the settled one; a removed word and
// a cleared dictionary are gone at once.
TEST(UserDict, SearchIndexesFollowEveryChange) {
    UserDict d;
    std::vector<uint16_t> ids;
    ASSERT_TRUE(parsePinyin("shi", ids));
    // The count runs past kRecentLimit twice over, so words leave the recent index for the settled
    // one while the loop is still learning.
    const size_t n = UserDict::kRecentLimit * 2 + 7;
    std::vector<std::u16string> words;
    for (size_t i = 0; i < n; ++i) {
        // 词 followed by a distinct character from U+4E00 upward, so no two texts repeat.
        words.push_back(u"词" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
        d.learn(words.back(), ids);
        ASSERT_EQ(1u, searchedUses(d, words.back())) << i;
    }
    // By now the first word has moved out of the recent index; each relearning must still raise
    // its searchable count at once, to 2, then 3, then 4.
    for (int uses = 2; uses <= 4; ++uses) {
        d.learn(words.front(), ids);
        EXPECT_EQ(static_cast<uint32_t>(uses), searchedUses(d, words.front()));
    }
    EXPECT_EQ(1u, searchedUses(d, words[n / 2])) << "untouched words stay";
    ASSERT_TRUE(d.remove(words[1]));
    EXPECT_EQ(0u, searchedUses(d, words[1]));
    d.clear();
    EXPECT_EQ(0u, searchedUses(d, words.front()));
}

// An "ORUD" file of these words, in this order.
std::string userDictFile(const std::vector<UserWord>& words, uint32_t clock) {
    // Layout: magic "ORUD", version 1, clock, word count, then for each word its count, lastUsed,
    // its UTF-16 length as one byte followed by its units, and its pinyin length as one byte
    // followed by the pinyin bytes. The file closes with checksum32 of everything before it.
    ByteWriter w;
    w.bytes("ORUD");
    w.u32(1);
    w.u32(clock);
    w.u32(static_cast<uint32_t>(words.size()));
    for (const UserWord& word : words) {
        const std::string pinyin = savedPinyin(word.syllables);
        w.u32(word.count);
        w.u32(word.lastUsed);
        w.u8(static_cast<uint8_t>(word.text.size()));
        w.units(word.text);
        w.u8(static_cast<uint8_t>(pinyin.size()));
        w.bytes(pinyin);
    }
    w.u32(checksum32(w.data()));
    return w.release();
}

// As many two-character words read "shi'shi" as the dictionary holds, in text
// order, each used two to four times.
std::vector<UserWord> fullDictionary() {
    std::vector<uint16_t> ids;
    parsePinyin("shi'shi", ids);
    std::vector<UserWord> words;
    for (uint32_t i = 0; i < UserDict::kCapacity; ++i) {
        // The pair (i % 20000, i / 20000) is unique for every i, so each text differs. Counts
        // cycle 2, 3, 4 and lastUsed is 1000 + i, so no two words share a tick.
        const std::u16string text{static_cast<char16_t>(0x4E00 + i % 20000),
                                  static_cast<char16_t>(0x4E00 + i / 20000)};
        words.push_back(UserWord{text, ids, 2 + i % 3, 1000 + i});
    }
    std::sort(words.begin(), words.end(), userWordBefore);
    return words;
}

// A full dictionary drops its least used word, the oldest among equals (the
// first in text order among equal ticks), to learn a new one, whatever order
// its file lists the words in.
TEST(UserDict, FullDictionaryDropsTheLeastUsedWhateverTheFileOrder) {
    // Each victim gets count 1, below every other word's 2 to 4, with ticks 5, 5, 10, 20, 30.
    // Victims 50 and 100 tie on tick 5, and text order drops 50 first. So the k-th new word, read
    // "ni" and used once, must drop exactly victims[k], whatever order the file lists the words
    // in.
    for (const std::string order : {"text", "reversed", "shuffled"}) {
        std::vector<UserWord> words = fullDictionary();
        const size_t victims[] = {50, 100, 31337, 7, 59999};
        const uint32_t ticks[] = {5, 5, 10, 20, 30};
        std::vector<UserWord> dropped;
        for (size_t k = 0; k < 5; ++k) {
            words[victims[k]].count = 1;
            words[victims[k]].lastUsed = ticks[k];
            dropped.push_back(words[victims[k]]);
        }
        if (order == "reversed") std::reverse(words.begin(), words.end());
        if (order == "shuffled") std::shuffle(words.begin(), words.end(), std::mt19937(5));
        const std::string file = userDictFile(words, 100000);
        UserDict d;
        ASSERT_EQ(0, UserDict::parse(file.data(), file.size(), d)) << order;
        ASSERT_EQ(UserDict::kCapacity, d.size());
        std::vector<uint16_t> ni;
        ASSERT_TRUE(parsePinyin("ni", ni));
        for (size_t k = 0; k < dropped.size(); ++k) {
            d.learn(std::u16string(1, static_cast<char16_t>(0x9000 + k)), ni);
            EXPECT_EQ(UserDict::kCapacity, d.size());
            for (size_t j = 0; j < dropped.size(); ++j) {
                EXPECT_EQ(j <= k ? 0u : 1u, d.uses(dropped[j].text, dropped[j].syllables))
                    << order << ": word " << j << " after " << k + 1 << " learned";
            }
        }
        // Lets any pending rebuild of the settled index finish before d goes out of scope at the
        // end of the round.
        d.finishIndexBuild();
    }
}

// A snapshot keeps the words of its moment, and the saved size is known
// without serialising, through every kind of change.
TEST(UserDict, SnapshotKeepsItsMomentWhileTheDictionaryChanges) {
    // serializedSize must match serialize().size() after a new word, a relearned word, a removal
    // and a clear. Meanwhile the snapshot taken first must keep its 300 words byte for byte.
    UserDict d;
    std::vector<uint16_t> shi, ni;
    ASSERT_TRUE(parsePinyin("shi", shi));
    ASSERT_TRUE(parsePinyin("ni", ni));
    for (char16_t c = 0x4E00; c < 0x4E00 + 300; ++c) d.learn(std::u16string(1, c), shi);
    const std::string before = d.serialize();
    const auto snapshot = d.snapshot();
    EXPECT_EQ(before.size(), snapshot->serializedSize());
    d.learn(u"你", ni);
    d.learn(std::u16string(1, 0x4E00), shi);
    EXPECT_EQ(d.serialize().size(), d.snapshot()->serializedSize());
    ASSERT_TRUE(d.remove(std::u16string(1, 0x4E01)));
    EXPECT_EQ(d.serialize().size(), d.snapshot()->serializedSize());
    d.clear();
    EXPECT_EQ(d.serialize().size(), d.snapshot()->serializedSize());
    EXPECT_EQ(before, snapshot->serialize()) << "the snapshot is untouched";
    UserDict back;
    ASSERT_EQ(0, UserDict::parse(before.data(), before.size(), back));
    EXPECT_EQ(300u, back.size());
}

// The settled index is rebuilt behind the reader: reading never swaps it (an
// instance keeps pointers into it), the next change takes the finished one.
TEST(UserDict, SettledIndexIsRebuiltBehindTheReader) {
    // After kRecentLimit + 1 learns, the 50 ms sleep gives a background rebuild time to finish.
    // Reads must still see the old split, all n words in the recent index and none settled.
    // finishIndexBuild installs the rebuilt index, and the next learn of a known word goes to the
    // recent index with a count of 2.
    UserDict d;
    std::vector<uint16_t> shi;
    ASSERT_TRUE(parsePinyin("shi", shi));
    EXPECT_EQ(0u, d.settledLexicon().size());
    const size_t n = UserDict::kRecentLimit + 1;
    for (size_t i = 0; i < n; ++i) d.learn(std::u16string(1, static_cast<char16_t>(0x4E00 + i)), shi);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(n, d.recentLexicon().size()) << "a read takes no rebuild";
    EXPECT_EQ(0u, d.settledLexicon().size());
    d.finishIndexBuild();
    EXPECT_EQ(n, d.settledLexicon().size());
    EXPECT_EQ(0u, d.recentLexicon().size());
    d.learn(std::u16string(1, 0x4E00), shi);
    EXPECT_EQ(2u, searchedUses(d, std::u16string(1, 0x4E00)));
    EXPECT_EQ(1u, d.recentLexicon().size());
}

// The full dictionary's snapshots are serialised on another thread while
// words go on being learned (and others dropped) on this one; each one reads
// back whole, and the last holds every learned word.
TEST(UserDict, FullDictionarySnapshotsSerialiseWhileWordsAreLearned) {
    // The writer serialises only the newest snapshot. handed is swapped out under the mutex, so a
    // snapshot replaced while the writer is busy is dropped, not queued.
    const std::string file = userDictFile(fullDictionary(), 100000);
    UserDict d;
    ASSERT_EQ(0, UserDict::parse(file.data(), file.size(), d));
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<const UserDict::Snapshot> handed;
    bool ended = false;
    std::string last;
    int bad = 0;
    std::thread writer([&] {
        for (;;) {
            std::shared_ptr<const UserDict::Snapshot> snapshot;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return handed || ended; });
                // Reaching here with nothing handed means ended was set. The wait predicate checks
                // handed first, so a snapshot handed just before ending is still serialised.
                if (!handed) return;
                snapshot.swap(handed);
            }
            std::string bytes = snapshot->serialize();
            UserDict back;
            // The dictionary stays full throughout, so every snapshot must serialise to exactly
            // its announced size, parse back, and hold kCapacity words.
            if (bytes.size() != snapshot->serializedSize() ||
                UserDict::parse(bytes.data(), bytes.size(), back) != 0 || back.size() != UserDict::kCapacity)
                ++bad;
            last.swap(bytes);
        }
    });
    std::vector<uint16_t> ni;
    ASSERT_TRUE(parsePinyin("ni'hao", ni));
    std::vector<std::u16string> learned;
    for (int i = 0; i < 600; ++i) {
        learned.push_back({static_cast<char16_t>(0x8000 + i), u'好'});
        d.learn(learned.back(), ni);  // twice: used as often as the least used of the file
        d.learn(learned.back(), ni);
        // Every fifth word hands over a snapshot, 120 in all. The last one comes after i = 599, so
        // it holds all 600 words, and last ends up with it.
        if (i % 5 != 4) continue;
        std::lock_guard<std::mutex> lock(mutex);
        handed = d.snapshot();
        wake.notify_one();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        wake.notify_one();
    }
    writer.join();
    // bad and last are written only on the writer thread and are read here after join.
    EXPECT_EQ(0, bad);
    UserDict back;
    ASSERT_EQ(0, UserDict::parse(last.data(), last.size(), back));
    for (const std::u16string& word : learned) EXPECT_EQ(2u, back.uses(word, ni));
}

// A custom-phrase line, whether it must parse, and the abbreviation and position to look up when
// it does.
struct PhraseCase {
    const char* line;
    bool valid;
    const char* abbr;
    int pos;
};

void PrintTo(const PhraseCase& c, std::ostream* os) { *os << (c.valid ? "valid " : "invalid ") << c.abbr; }

class CustomPhraseLines : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(CustomPhraseLines, Parse) {
    const CustomPhrases p = CustomPhrases::parse(utf8ToUtf16(GetParam().line));
    ASSERT_EQ(GetParam().valid ? 1u : 0u, p.size());
    if (!GetParam().valid) return;
    const auto found = p.find(GetParam().abbr);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(GetParam().pos, found[0].position);
}

// Lines take the form abbreviation=position,text. An upper-case abbreviation is found in lower
// case, a trailing \r is dropped, and position 0 becomes 1. A second comma, a second '=', a digit
// in the abbreviation, a position that is not a number, or an empty text each reject the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, CustomPhraseLines,
    ::testing::Values(PhraseCase{"qvsy=1,塔文栖语", true, "qvsy", 1},
                      PhraseCase{"NH=2,你好\r", true, "nh", 2}, PhraseCase{"nh=0,你好", true, "nh", 1},
                      PhraseCase{"nh=2,你,好", false, "", 0}, PhraseCase{"nh=2=3,你好", false, "", 0},
                      PhraseCase{"n1=2,你好", false, "", 0}, PhraseCase{"nh=x,你好", false, "", 0},
                      PhraseCase{"nh=2,", false, "", 0}));

// A UTF-16LE file that starts with a byte-order mark must decode and serialise back to the same
// bytes; the three-byte input "abc" is refused.
TEST(CustomPhrases, Utf16RoundTrip) {
    std::u16string text;
    const std::string bytes = std::string("\xFF\xFE", 2) + std::string("a\0=\0001\0,\0\x32\x75\n\0", 12);
    ASSERT_TRUE(CustomPhrases::decodeUtf16le(bytes.data(), bytes.size(), text));
    const CustomPhrases p = CustomPhrases::parse(text);
    EXPECT_EQ(bytes, p.serializeUtf16le());
    EXPECT_FALSE(CustomPhrases::decodeUtf16le("abc", 3, text));
}

// The list points into the text it keeps: every phrase is found with its own
// text and place, also after the list was moved, and in the file's order.
TEST(CustomPhrases, ManyPhrasesKeepTheirTextsAndOrder) {
    // The text starts with U+FEFF, and its lines alternate between \n and \r\n endings. A
    // malformed line follows every hundredth phrase and must be skipped, leaving exactly 1000
    // phrases.
    std::u16string text = u"\xFEFF";
    for (int i = 0; i < 1000; ++i) {
        const std::u16string n = utf8ToUtf16(std::to_string(i));
        text += u"Ab=" + utf8ToUtf16(std::to_string(i % 7 + 1)) + u",短语" + n + (i % 2 ? u"\r\n" : u"\n");
        if (i % 100 == 0) text += u"bad line\n";
    }
    CustomPhrases parsed = CustomPhrases::parse(text);
    // Moving the list checks that each phrase's text, which points into the text the list keeps,
    // stays valid in the new owner.
    const CustomPhrases list = std::move(parsed);
    ASSERT_EQ(1000u, list.size());
    const auto found = list.find("ab");
    ASSERT_EQ(1000u, found.size());
    for (int i : {0, 1, 500, 999}) {
        EXPECT_EQ(u"短语" + utf8ToUtf16(std::to_string(i)), std::u16string(found[i].text)) << i;
        EXPECT_EQ(i % 7 + 1, found[i].position) << i;
        EXPECT_EQ("ab", found[i].abbreviation);
    }
    // find matches whole abbreviations only: "a" is just a prefix of "ab" and finds nothing.
    EXPECT_TRUE(list.find("a").empty());
}

// Words whose code is exactly "aa" come first (式, then 戒). With a second argument of 10, words
// with longer codes starting with "aa" follow (工 via "aaaa", 工人 via "aaww"); with 0, none follow.
// 工's one-letter code "a" never matches "aa". A '?' wildcard stands for any one letter, and a
// wildcard of 0 means none is used.
TEST(CodeTable, ExactThenLongerThenWildcard) {
    const std::string text = "工\ta\t9\n式\taa\t8\n戒\taa\t6\n工\taaaa\t9\n工人\taaww\t3\n";
    CodeTable t;
    ASSERT_EQ(0, CodeTable::parse(text.data(), text.size(), t));
    auto words = [](const std::vector<const CodeEntry*>& v) {
        std::vector<std::u16string> out;
        for (const CodeEntry* e : v) out.push_back(e->text);
        return out;
    };
    EXPECT_EQ((std::vector<std::u16string>{u"式", u"戒", u"工", u"工人"}), words(t.lookup("aa", 10, 0)));
    EXPECT_EQ((std::vector<std::u16string>{u"式", u"戒"}), words(t.lookup("aa", 0, 0)));
    EXPECT_EQ((std::vector<std::u16string>{u"工人"}), words(t.lookup("a?ww", 10, '?')));
    EXPECT_TRUE(t.lookup("b", 10, 0).empty());
}

// Encoded words can be joined and still decode as one word with the joined text and all three
// syllables. Plain text, or a word encoded with the wrong number of syllables, decodes as
// incomplete.
TEST(Intercode, ConcatenatedCodesDecodeAsOneWord) {
    std::vector<uint16_t> nihao, ma;
    parsePinyin("ni'hao", nihao);
    parsePinyin("ma", ma);
    const DecodedWord d = decodeIntercode(encodeIntercode(u"你好", nihao) + encodeIntercode(u"吗", ma));
    EXPECT_TRUE(d.complete);
    EXPECT_EQ(u"你好吗", d.text);
    EXPECT_EQ(3u, d.syllables.size());
    EXPECT_FALSE(decodeIntercode(u"工人").complete);
    EXPECT_FALSE(decodeIntercode(encodeIntercode(u"你好", ma)).complete);
}

// Lines without '=' name folders, and "/tmp" becomes tableFolder. wubiPath joins that folder with
// wubi_table. A name with "../" is not followed: with no usable folder or name, the path falls
// back to wubi86.lit under the resource folder.
TEST(EngineConfig, FolderLinesAndTableName) {
    const EngineConfig c = EngineConfig::parse("# c\nwubi_table = my.lit\n/tmp\n/nonexistent-folder\n");
    EXPECT_EQ("/tmp", c.tableFolder);
    EXPECT_EQ("/tmp/my.lit", c.wubiPath("/res"));
    EXPECT_EQ("/res/wubi86.lit", EngineConfig::parse("wubi_table=../x\n").wubiPath("/res"))
        << "no way out of the folder";
}

struct ParamCase {
    const char* key;
    const char* value;
    int rc;
};

void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.key << "=" << c.value; }

class Params : public ::testing::TestWithParam<ParamCase> {};

// Each case uses a fresh SessionParams, so no earlier setting affects the return code.
TEST_P(Params, Set) {
    SessionParams p;
    EXPECT_EQ(GetParam().rc, p.set(GetParam().key, GetParam().value));
}

// An unknown key gives ORR_E_BAD_PARAM_KEY, not a value error. An empty value, a negative one,
// trailing non-digits, or a number outside a key's range give ORR_E_BAD_PARAM_VALUE.
INSTANTIATE_TEST_SUITE_P(Keys, Params,
                         ::testing::Values(ParamCase{"par_param_method", "196873", 0},
                                           ParamCase{"par_param_method", "65796", 0},
                                           ParamCase{"par_param_method", "2", 0},
                                           ParamCase{"par_param_method", "196888", 0},
                                           ParamCase{"par_param_method", "5", ORR_E_BAD_PARAM_VALUE},
                                           ParamCase{"par_param_method", "", ORR_E_BAD_PARAM_VALUE},
                                           ParamCase{"par_param_submethod", "7", 0},
                                           ParamCase{"par_param_submethod", "8", ORR_E_BAD_PARAM_VALUE},
                                           ParamCase{"par_param_submethod", "-1", ORR_E_BAD_PARAM_VALUE},
                                           ParamCase{"ipt_param_fuzzypy", "3211263", 0},
                                           ParamCase{"ipt_param_fuzzypy", "4194304", ORR_E_BAD_PARAM_VALUE},
                                           ParamCase{"ipt_param_fuzzypy", "1x", ORR_E_BAD_PARAM_VALUE},
                                           ParamCase{"no_such_key", "1", ORR_E_BAD_PARAM_KEY}));

// A character outside the BMP round-trips through a surrogate pair. A truncated UTF-8 lead byte
// becomes U+FFFD and the following 'a' is kept. A lone high surrogate becomes the UTF-8 encoding
// of U+FFFD.
TEST(TextCodec, RoundTripAndBadBytes) {
    EXPECT_EQ(u"中a\U0001F600", utf8ToUtf16("中a\xF0\x9F\x98\x80"));
    EXPECT_EQ("中a\xF0\x9F\x98\x80", utf16ToUtf8(u"中a\U0001F600"));
    EXPECT_EQ(u"\uFFFDa", utf8ToUtf16("\xC3"
                                      "a"));
    EXPECT_EQ("\xEF\xBF\xBD", utf16ToUtf8(std::u16string(1, static_cast<char16_t>(0xD800))));
}

}  // namespace
