// What the session renders for fcitx: preedit, cursor, candidate pages with
// the last-page flag and uncommon expansion, highlight and commit preview.
#include "engine_fixture.h"
#include "session_keys.h"

using namespace enginetest;

namespace {

// An empty list leaves every value at its default.
const std::vector<Setting> kFullPinyin = {};
// Double pinyin needs phonetic_habit 2, with the input mode left at its default.
const std::vector<Setting> kDoublePinyin = {{"phonetic/phonetic_habit", "2"},
                                            {"phonetic/double_phonetic_plan", "1"}};
const std::vector<Setting> kWubi = {{"common/input_mode", "2"}};

struct PreeditCase {
    const char* name;
    std::vector<Setting> settings;
    const char* keys;
    const char* preedit;
    // A byte position in the preedit, which can differ from the key count because of shown
    // separators.
    int cursor;
    const char* preview;  // null: none
};

// gtest prints this for the parameter in test names and failures, so only the case name shows.
void PrintTo(const PreeditCase& c, std::ostream* os) { *os << c.name; }

class Preedit : public SessionTest, public ::testing::WithParamInterface<PreeditCase> {};

TEST_P(Preedit, LineCursorAndPreview) {
    const PreeditCase& c = GetParam();
    settings(c.settings);
    type(c.keys);
    rime_context_t ctx;
    ASSERT_TRUE(context(ctx));
    ASSERT_NE(nullptr, ctx.composition.preedit);
    EXPECT_EQ(std::string(c.preedit), ctx.composition.preedit);
    EXPECT_EQ(static_cast<int>(strlen(c.preedit)), ctx.composition.length);
    EXPECT_EQ(c.cursor, ctx.composition.cursor_pos);
    // With nothing chosen the selection spans the whole preedit.
    EXPECT_EQ(0, ctx.composition.sel_start);
    EXPECT_EQ(ctx.composition.length, ctx.composition.sel_end);
    if (c.preview) {
        ASSERT_NE(nullptr, ctx.commit_text_preview);
        EXPECT_EQ(std::string(c.preview), ctx.commit_text_preview);
    } else {
        EXPECT_EQ(nullptr, ctx.commit_text_preview);
    }
}

// The preedit shows separators that were never typed, so the third {L} moves the cursor from 4 to
// 2, over the separator. Stroke letters after "u'" show as typed.
INSTANTIATE_TEST_SUITE_P(
    Table, Preedit,
    ::testing::Values(PreeditCase{"nihao", kFullPinyin, "nihao", "ni'hao", 6, "你好"},
                      PreeditCase{"nihaoLeft1", kFullPinyin, "nihao{L}", "ni'hao", 5, "你好"},
                      PreeditCase{"nihaoLeft2", kFullPinyin, "nihao{L}{L}", "ni'hao", 4, "你好"},
                      PreeditCase{"nihaoLeft3PassesTheSeparator", kFullPinyin, "nihao{L}{L}{L}", "ni'hao", 2,
                                  "你好"},
                      PreeditCase{"nihaoLeft5", kFullPinyin, "nihao{L}{L}{L}{L}{L}", "ni'hao", 0, "你好"},
                      PreeditCase{"nihaoma", kFullPinyin, "nihaoma", "ni'hao'ma", 9, "你好吗"},
                      PreeditCase{"typedSeparator", kFullPinyin, "xi'an", "xi'an", 5, "西安"},
                      PreeditCase{"typedSeparatorDoublePinyin", kDoublePinyin, "xi;an", "xi;an", 5, "西"},
                      PreeditCase{"wubiShowsTheCode", kWubi, "aa", "aa", 2, "式"},
                      PreeditCase{"strokeEmpty", kFullPinyin, "u'", "u'", 2, "u'"},
                      PreeditCase{"strokeLetters", kFullPinyin, "u'hs", "u'hs", 4, "十"}));

// choose returns "" because a partial choice commits nothing. 你好 takes 6 bytes, so the selection
// covers "ma", from byte 6 to byte 8.
TEST_F(SessionTest, PartialChoiceShowsTheChosenWordsFirst) {
    type("nihaoma");
    ASSERT_EQ("", chooseShown("你好"));
    rime_context_t ctx;
    ASSERT_TRUE(context(ctx));
    EXPECT_EQ(std::string("你好ma"), ctx.composition.preedit);
    EXPECT_EQ(6, ctx.composition.sel_start);
    EXPECT_EQ(8, ctx.composition.sel_end);
    EXPECT_EQ(std::string("你好吗"), ctx.commit_text_preview);
    EXPECT_EQ("你好ma", sess.DisplayWords());
}

TEST_F(SessionTest, StrokeHintOnlyInFullPinyin) {
    type("u");
    // In full pinyin "u" alone puts the stroke hint third on the page.
    EXPECT_EQ("笔画模式", page().at(2));
    sess.Reset(&e, true);
    settings(kDoublePinyin);
    type("u");
    const std::vector<std::string> words = page();
    ASSERT_GT(words.size(), 2u);
    EXPECT_NE("笔画模式", words[2]);
}

struct PageCase {
    // Typed after "s"; {PD} and {PU} turn pages, {DN} and {UP} move the highlight.
    const char* keys;  // after typing: the paging keys
    int pageNo;
    int candidates;
    bool last;
    const char* firstWord;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << "s" << c.keys; }

class Pages : public SessionTest, public ::testing::WithParamInterface<PageCase> {};

// "s" has 12 candidates and no uncommon ones; five a page.
TEST_P(Pages, TwelveCandidatesFiveAPage) {
    // 12 = 5 + 5 + 2, so page 2 holds two candidates and its page_size is 2 as well.
    type("s");
    type(GetParam().keys);
    rime_context_t ctx;
    ASSERT_TRUE(context(ctx));
    EXPECT_EQ(GetParam().pageNo, ctx.menu.page_no);
    EXPECT_EQ(GetParam().candidates, ctx.menu.num_candidates);
    EXPECT_EQ(GetParam().candidates, ctx.menu.page_size);
    EXPECT_EQ(GetParam().last ? 1 : 0, ctx.menu.is_last_page);
    EXPECT_EQ(std::string(GetParam().firstWord), ctx.menu.candidates[0].text);
    EXPECT_EQ(nullptr, ctx.menu.select_keys);
    EXPECT_EQ(nullptr, ctx.menu.candidates[0].comment);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pages,
    ::testing::Values(PageCase{"", 0, 5, false, "是"}, PageCase{"{PD}", 1, 5, false, "十"},
                      PageCase{"{PD}{PD}", 2, 2, true, "手"},
                      PageCase{"{PD}{PD}{PD}", 2, 2, true, "手"},  // nothing after the last page
                      PageCase{"{PD}{PD}{PU}", 1, 5, false, "十"}, PageCase{"{PU}", 0, 5, false, "是"},
                      PageCase{"]]", 2, 2, true, "手"},
                      PageCase{"{DN}{DN}{DN}{DN}{DN}", 1, 5, false,
                               "十"},  // the highlight runs onto the next page
                      PageCase{"{DN}{DN}{DN}{DN}{DN}{UP}", 0, 5, false, "是"}));

TEST_F(SessionTest, UncommonWordsJoinTheLastPage) {
    // Ten words, five a page: the second page holds the four remaining common words plus the
    // uncommon one as its fifth, and is flagged last.
    type("x");  // nine common candidates, one uncommon
    rime_context_t ctx;
    ASSERT_TRUE(context(ctx));
    EXPECT_EQ(0, ctx.menu.is_last_page);
    type("{PD}");
    ASSERT_TRUE(context(ctx));
    ASSERT_EQ(5, ctx.menu.num_candidates);
    EXPECT_EQ(std::string("鑫"), ctx.menu.candidates[4].text);
    EXPECT_EQ(1, ctx.menu.is_last_page);
}

TEST_F(SessionTest, HighlightOnTheLastPage) {
    type("s{PD}{PD}");
    rime_context_t ctx;
    ASSERT_TRUE(context(ctx));
    ASSERT_EQ(1, ctx.menu.is_last_page);
    type("{DN}");
    ASSERT_TRUE(context(ctx));
    // The second of the last page's two candidates is highlighted, and a space commits it.
    EXPECT_EQ(1, ctx.menu.highlighted_candidate_index);
    EXPECT_EQ("色", choose(' '));

    type("s{PD}{PD}{DN}{DN}{DN}{DN}");
    // The highlight wraps only at the page size (5), so on a two-word page it can reach place 4.
    EXPECT_EQ(4, sess.candIndex()) << "may pass the last candidate of a short page";
    EXPECT_EQ("", choose(' ')) << "nothing there to commit";
    EXPECT_EQ("s", sess.keys());
    type("{DN}");
    // The fifth {DN} passes the page size on the last page, so the page stays 2 and the place goes
    // back to 0.
    EXPECT_EQ(2, sess.pageNo());
    EXPECT_EQ(0, sess.candIndex()) << "back to the first place of the last page";
}

TEST_F(SessionTest, DisplayWordsIsTheInputWithoutSeparators) {
    EXPECT_EQ("", sess.DisplayWords());
    type("nihaoma");
    // Shown as typed, without the separators the preedit adds.
    EXPECT_EQ("nihaoma", sess.DisplayWords());
    sess.Reset(&e, true);
    EXPECT_EQ("", sess.DisplayWords());
}

TEST_F(SessionTest, NothingToShow) {
    rime_context_t ctx;
    EXPECT_FALSE(context(ctx)) << "no instance yet";
    // The backspace empties the input, so there is nothing left to show.
    type("n{BS}");
    EXPECT_FALSE(context(ctx)) << "empty input";
}

TEST_F(SessionTest, RecordsStayValidUntilTheNextOne) {
    type("nihao");
    rime_context_t first;
    ASSERT_TRUE(context(first));
    EXPECT_EQ(std::string("ni'hao"), first.composition.preedit);
    // The record's texts point into the session's own last context.
    EXPECT_EQ(first.composition.preedit, sess.lastContext()->composition.preedit);
    type("ma");
    sess.FreeContext();
    // The test expects FreeContext to also clear DisplayWords, and a second call to do nothing.
    EXPECT_EQ(nullptr, sess.lastContext());
    EXPECT_EQ("", sess.DisplayWords());
    sess.FreeContext();  // nothing to free twice
}

}  // namespace
