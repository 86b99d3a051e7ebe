// The pages' and the strip's decisions without a widget.
#include "pagelogic.h"

#include <gtest/gtest.h>

#include <QVariantMap>

using namespace inkpad;

namespace {

// A candidate as the recognition reply carries it: a map with a word and a pinyin, where the
// pinyin defaults to an empty string.
QVariant entry(const QString& word, const QString& pinyin = QString()) {
    return QVariantMap{{"word", word}, {"pinyin", pinyin}};
}

// Code points of a cell, as "U+XXXX" joined by blanks.
std::string codePoints(const QString& text) {
    std::string out;
    for (uint c : text.toUcs4()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

struct TableCase {
    const char* name;
    const SymbolTable* table;
    int rows;
    int columns;
    int blanks;
};

// Every row of every table has 10 cells, and a blank is an empty string.
TEST(inkpadStripTables, CountsAndBlankCells) {
    const TableCase cases[] = {
        {"mini_gongneng", &mini_gongneng, 1, 10, 3}, {"mini_textShuZi", &mini_textShuZi, 1, 10, 0},
        {"textShuZi", &textShuZi, 4, 10, 5},         {"mini_textZiMu", &mini_textZiMu, 1, 10, 0},
        {"textZiMu", &textZiMu, 6, 10, 8},           {"mini_textBiaoDian", &mini_textBiaoDian, 1, 10, 0},
        {"textBiaoDian", &textBiaoDian, 6, 10, 7},
    };
    for (const TableCase& c : cases) {
        ASSERT_EQ(c.rows, c.table->size()) << c.name;
        int blanks = 0;
        for (const auto& row : *c.table) {
            EXPECT_EQ(c.columns, row.size()) << c.name;
            for (const QString& cell : row) blanks += cell.isEmpty();
        }
        EXPECT_EQ(c.blanks, blanks) << c.name;
    }
}

TEST(inkpadStripTables, ExactCodePoints) {
    const char* const punctuation[6][10] = {
        {"U+FF0C", "U+3002", "U+3001", "U+FF1B", "U+FF1A", "U+FF1F", "U+FF01", "U+00B7", "U+2026", "U+2014"},
        {"U+FF5E", "U+2018 U+2019", "U+201C U+201D", "U+005C", "U+002F", "U+02C9", "U+00A8", "U+2015",
         "U+02C7", "U+2236"},
        {"U+FE55", "U+FE57", "U+FF40", "U+FF07", "U+3003", "U+FF02", "U+3005", "U+FF5C", "U+2016",
         "U+003C U+003E"},
        {"U+FF1C U+FF1E", "U+3008 U+3009", "U+300A U+300B", "U+226E U+226F", "U+0028 U+0029", "U+FF08 U+FF09",
         "U+3014 U+3015", "U+FF3B U+FF3D", "U+3016 U+3017", "U+3010 U+3011"},
        {"U+300C U+300D", "U+300E U+300F", "U+FE5D U+FE5E", "U+007B U+007D", "U+FF5B U+FF5D", "U+FE3F U+FE40",
         "U+FE3D U+FE3E", "U+FE39 U+FE3A", "U+FE35 U+FE36", "U+FE3B U+FE3C"},
        {"U+FE41 U+FE42", "U+FE43 U+FE44", "U+FE37 U+FE38", "", "", "", "", "", "", ""},
    };
    // Paired marks such as 《》 sit together in one cell, so the lower rows hold two code points per
    // cell; the last row has three cells, then seven blanks.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(punctuation[r][c], codePoints(textBiaoDian[r][c])) << r << "," << c;
    // The one-row tables repeat the first row of their full tables.
    EXPECT_EQ(textBiaoDian.first(), mini_textBiaoDian.first());
    EXPECT_EQ(QStringLiteral("《》"), textBiaoDian[3][2]);
    EXPECT_EQ(QStringLiteral("\\"), textBiaoDian[1][3]);

    const char* const digits[4] = {"0123456789", "〇一二三四五六七八九", "零壹贰叁肆伍陆柒捌玖",
                                   "拾佰仟万亿"};
    // Row 3 joins to five characters, so its other five cells are the five blanks counted above.
    for (int r = 0; r < 4; ++r) {
        QString joined;
        for (const QString& cell : textShuZi[r]) joined += cell;
        EXPECT_EQ(QString::fromUtf8(digits[r]), joined) << r;
    }
    EXPECT_EQ(textShuZi.first(), mini_textShuZi.first());
    QString letters;
    for (const auto& row : textZiMu)
        for (const QString& cell : row) letters += cell;
    EXPECT_EQ(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), letters);
    // The letters are not packed: 52 letters fill 60 cells, and Z lands at row 5, column 5, with
    // four blanks before it and four after. The joined string above is still the alphabet, because
    // blanks add nothing.
    EXPECT_EQ(QStringLiteral("Z"), textZiMu[5][5]);
    EXPECT_EQ(textZiMu.first(), mini_textZiMu.first());
}

TEST(inkpadStripTables, EditingKeysByIdAndIcon) {
    const struct {
        int id;
        const char* icon;
        const char* name;
    } keys[] = {
        {0, ":/res/zuo-inactive.png", "fake_left"},          {1, ":/res/shang-inactive.png", "fake_up"},
        {2, ":/res/xia-inactive.png", "fake_down"},          {3, ":/res/you-inactive.png", "fake_right"},
        {4, ":/res/shanchu-inactive.png", "fake_backspace"}, {5, ":/res/kong-inactive.png", "fake_space"},
        {6, ":/res/huanhang-inactive.png", "fake_enter"},
    };
    for (const auto& k : keys) {
        // The seven editing keys fill columns 0 to 6 of the single row with inactive icon paths,
        // so columns 7 to 9 are the table's three blanks.
        EXPECT_EQ(QString::fromLatin1(k.icon), mini_gongneng[0][k.id]);
        EXPECT_EQ(QString::fromLatin1(k.name), functionKeyName(k.id));
    }
    // Ids outside 0..6, the blank columns included, have no key name.
    for (int id : {-1, 7, 9, 100}) EXPECT_TRUE(functionKeyName(id).isEmpty()) << id;
    // activeIcon turns an inactive icon path into its active counterpart.
    EXPECT_EQ(QStringLiteral(":/res/zuo-active.png"), activeIcon(mini_gongneng[0][0]));
    EXPECT_EQ(QStringLiteral(":/res/%1"), icon_name);
}

TEST(inkpadStripTables, TableByCategory) {
    const struct {
        int category;
        bool mini;
        const SymbolTable* table;
    } cases[] = {
        {0, true, &mini_gongneng}, {0, false, &mini_gongneng}, {1, true, &mini_textBiaoDian},
        {1, false, &textBiaoDian}, {2, true, &mini_textShuZi}, {2, false, &textShuZi},
        {3, true, &mini_textZiMu}, {3, false, &textZiMu},      {4, true, nullptr},
        {-1, false, nullptr},
    };
    // Category 0, the editing keys, has a single one-row table, the same whether the strip is mini
    // or not; category 1 is punctuation, 2 digits and 3 letters, and any other category gives
    // null.
    for (const auto& c : cases) EXPECT_EQ(c.table, stripTable(c.category, c.mini)) << c.category << c.mini;
}

TEST(inkpadStripPlace, GeometryAndBorders) {
    // Ends one pixel left of the expand button, bottom on the bar's bottom.
    EXPECT_EQ(QRect(100, 340, 300, 28), stripGeometry(400, 367, 10, 1));
    EXPECT_EQ(QRect(100, 200, 300, 168), stripGeometry(400, 367, 10, 6));
    // Before the first layout run.
    EXPECT_EQ(QRect(20, 358, 300, 28), stripGeometry(0, 367, 10, 6));

    // The right border is dropped except in the last column and the bottom border except in the
    // last row, so adjoining cells share one line; cell (1,9) of a two-row grid keeps both and
    // gets an empty string.
    EXPECT_EQ(QStringLiteral("border-right: none;border-bottom: none;"), cellBorderRules(0, 0, 10, 2));
    EXPECT_EQ(QStringLiteral("border-bottom: none;"), cellBorderRules(0, 9, 10, 2));
    EXPECT_EQ(QStringLiteral("border-right: none;"), cellBorderRules(1, 3, 10, 2));
    EXPECT_EQ(QString(), cellBorderRules(1, 9, 10, 2));
    EXPECT_TRUE(
        specificBtn_sytle.arg("X;", "N.png", "H.png").contains("border: 1px solid #D2DADF;X;;outline:none"));
}

TEST(inkpadPages, ActionButtonPlaces) {
    const ActionButtons one = singlePageButtons(331);
    // Three 90x25 buttons side by side along the bottom of a page 331 high; the last row they
    // cover is 330.
    EXPECT_EQ(QRect(0, 306, 90, 25), one.drawBack);
    EXPECT_EQ(QRect(90, 306, 90, 25), one.overWrite);
    EXPECT_EQ(QRect(180, 306, 90, 25), one.firstScreen);
    EXPECT_EQ(330, one.firstScreen.bottom());
    const ActionButtons line = linePageButtons(518);
    // On the line page the buttons stand in a 30-pixel column at 518 - 30 = 488, stacked downward
    // from y 50, with heights 80, 80 and 100.
    EXPECT_EQ(QRect(488, 50, 30, 80), line.drawBack);
    EXPECT_EQ(QRect(488, 130, 30, 80), line.overWrite);
    EXPECT_EQ(QRect(488, 210, 30, 100), line.firstScreen);
}

TEST(inkpadPages, PinyinAndFontFit) {
    // Alternative readings are separated by commas in the reply and shown joined by '|'.
    EXPECT_EQ(QStringLiteral("zhong|chong"), displayPinyin("zhong,chong"));
    EXPECT_EQ(QStringLiteral("a|b|c"), displayPinyin("a,b,c"));
    EXPECT_EQ(QStringLiteral("shi"), displayPinyin("shi"));
    // The size stays at the maximum while the text fits, including an exact fit; otherwise it
    // scales by (space - 10) / width. With width 120 and space 100 that is 90 * 60 / 120 = 45, and
    // it never drops below 1.
    EXPECT_EQ(60, fittedPointSize(80, 100, 60));
    EXPECT_EQ(60, fittedPointSize(100, 100, 60));
    EXPECT_EQ(45, fittedPointSize(120, 100, 60));  // (100 - 10) * 60 / 120
    EXPECT_EQ(1, fittedPointSize(120, 5, 60));     // never a size Qt refuses
}

// displayWords' three association states.
TEST(inkpadPages, RecognitionResultFillsPreviewGridAndPinyin) {
    QVariantList words;
    const QString chars = QStringLiteral("十千干于午牛平半斗丰");
    // The first ten candidates get pinyins p0 to p9; 卞 has none, and 卉 has two readings.
    for (QChar c : chars) words << entry(c, QStringLiteral("p%1").arg(words.size()));
    words << entry("卞") << entry("卉", "hui,xu");  // 12 single characters
    // State 0 is a fresh recognition result: the cells are cleared, the first character becomes
    // the first word and its association is asked for. The last argument is the current preview
    // index; since it is 5 here, disableFirst stays off.
    const DisplayPlan plan = planDisplay(words, 0, "old", 5);
    EXPECT_TRUE(plan.clear);
    EXPECT_EQ(QStringLiteral("十"), plan.firstWord);
    EXPECT_TRUE(plan.askAssociation);
    EXPECT_FALSE(plan.disableFirst);
    ASSERT_EQ(10u, plan.cells.size());  // preview + label_1 .. label_9
    EXPECT_EQ(std::make_pair(0, QStringLiteral("十")), plan.cells[0]);
    // Cell 0 is the preview and cell 1 the first grid label, both showing the first candidate;
    // cell k for k up to 9 holds candidate k - 1, so 卞 and 卉 do not fit.
    EXPECT_EQ(std::make_pair(1, QStringLiteral("十")), plan.cells[1]);
    for (int k = 2; k <= 9; ++k) EXPECT_EQ(std::make_pair(k, QString(chars[k - 1])), plan.cells[k]);
    // Pinyins are kept for all twelve candidates, not only the nine shown.
    ASSERT_EQ(12, plan.pinyins.size());
    EXPECT_EQ(QStringLiteral("p0"), plan.pinyins[0]);
    EXPECT_EQ(QStringLiteral("hui|xu"), plan.pinyins[11]);
}

TEST(inkpadPages, PhrasesBeforeTheFirstCharacter) {
    const QVariantList words{entry("中国"),        entry("中华人民"), QVariant(7),        entry("中间人"),
                             entry("中", "zhong"), entry(""),         entry("国", "guo"), entry("和平")};
    const DisplayPlan plan = planDisplay(words, 0, "", 1);
    const std::vector<std::pair<int, QString>> expected{{10, "中国"}, {11, "中间人"}, {0, "中"},   {1, "中"},
                                                        {12, ""},     {2, "国"},      {13, "和平"}};
    EXPECT_EQ(expected, plan.cells);
    EXPECT_EQ(QStringList({"zhong", "guo"}), plan.pinyins);
    EXPECT_EQ(QStringLiteral("中"), plan.firstWord);
}

TEST(inkpadPages, NoSingleCharacterKeepsTheOlderFirstWord) {
    // A result with no single character keeps the earlier first word and still asks for
    // association.
    const DisplayPlan plan = planDisplay({entry("中国")}, 0, "中", 1);
    EXPECT_EQ(QStringLiteral("中"), plan.firstWord);
    EXPECT_TRUE(plan.askAssociation);
}

TEST(inkpadPages, AutomaticAssociationMakesPhrasesOnly) {
    const QVariantList words{entry("国", "guo"), entry("华人"), entry("文字"), entry("间"),
                             QVariant("x"),      entry("心"),   entry("央")};
    // State 1 is the answer to the automatic association: each word is prefixed with the first
    // word and placed in the phrase cells 10 to 13, a single character such as 间 included, and the
    // grid is not cleared.
    const DisplayPlan plan = planDisplay(words, 1, "中", 1);
    EXPECT_FALSE(plan.clear);
    EXPECT_FALSE(plan.askAssociation);
    EXPECT_TRUE(plan.disableFirst);
    EXPECT_TRUE(plan.pinyins.isEmpty());
    const std::vector<std::pair<int, QString>> expected{
        {10, "中国"}, {11, "中华人"}, {12, "中文字"}, {13, "中间"}};
    // 心 would be the fifth phrase, but the single-character page has only four phrase cells.
    EXPECT_EQ(expected, plan.cells);  // the fifth phrase finds no cell
    EXPECT_EQ(QStringLiteral("中"), plan.firstWord);
    // Only while the first candidate is the previewed one.
    EXPECT_FALSE(planDisplay(words, 1, "中", 4).disableFirst);
    // 4 characters or more are skipped.
    EXPECT_EQ((std::vector<std::pair<int, QString>>{{10, "中国"}}),
              planDisplay({entry("华人民"), entry("国")}, 1, "中", 1).cells);
}

TEST(inkpadPages, AssociationAfterACommitIsShownFresh) {
    // State 2 is the association after a commit: it is shown fresh, without a prefix, like a
    // recognition result, but it neither asks again nor changes the first word.
    const DisplayPlan plan = planDisplay({entry("国", "guo"), entry("家")}, 2, "中", 1);
    EXPECT_TRUE(plan.clear);
    EXPECT_FALSE(plan.askAssociation);
    EXPECT_FALSE(plan.disableFirst);
    EXPECT_EQ(QStringLiteral("中"), plan.firstWord);  // unchanged
    const std::vector<std::pair<int, QString>> expected{{0, "国"}, {1, "国"}, {2, "家"}};
    EXPECT_EQ(expected, plan.cells);
}

TEST(inkpadPages, LineWords) {
    QVariantList fifty;
    for (int k = 0; k < 50; ++k) fifty << entry(QString::number(k));
    const struct {
        const char* name;
        QVariantList words;
        QStringList shown;
    } cases[] = {
        {"three", {entry("十口木"), entry("十口"), entry("木")}, {"十口木", "十口", "木"}},
        {"non-map second", {entry("a"), QVariant(QStringLiteral("b")), entry("c")}, {"a", "", "c"}},
        {"missing word", {QVariantMap{{"pinyin", "x"}}}, {""}},
        {"empty", {}, {}},
    };
    // Every entry keeps its slot: a non-map entry or a map without "word" shows an empty string.
    for (const auto& c : cases) EXPECT_EQ(c.shown, lineWords(c.words)) << c.name;
    const QStringList shown = lineWords(fifty);
    // Fifty candidates are cut to the first forty.
    ASSERT_EQ(40, shown.size());
    EXPECT_EQ(QStringLiteral("39"), shown.last());
}

}  // namespace
