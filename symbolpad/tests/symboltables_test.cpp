// The thirteen tables: shapes, counts, exact contents and the invariants the
// pages and the recently used row rely on. No widget needed.
#include "symboltables.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// One table's expected shape: symbol count, the twelve row lengths and a digest of its whole
// content.
struct TableCase {
    const SymbolTable* table;
    const char* name;
    int symbols;
    std::vector<int> rowLengths;
    // SHA-256 of the rows joined by "\n", each row's cells joined by " ", "A" for a placeholder.
    const char* digest;
};

// Twelve row lengths, all equal to all except the listed rows, counted from 1. For example,
// lengths(14, {{12, 13}}) gives eleven rows of 14 and a twelfth row of 13.
std::vector<int> lengths(int all, std::initializer_list<std::pair<int, int>> except) {
    std::vector<int> v(12, all);
    for (const auto& e : except) v[e.first - 1] = e.second;
    return v;
}

// In tab order: the first test checks entry i against kSymbolTabs[i].table.
const TableCase kTables[] = {
    {&textBiaoDian, "textBiaoDian", 94, lengths(13, {}),
     "fcc31c70ffc145c1e160679f24d1707521abeb936793d806eaf6223edac6773d"},
    {&textShuZiXuHao, "textShuZiXuHao", 76, lengths(14, {{12, 13}}),
     "2b860d20368ffb4298e943fee4430b0b46116eaeadeab0c1d7052a4147f6f9cc"},
    {&textYSDW, "textYSDW", 93, lengths(13, {}),
     "1d5fb786bfd4b22c8cddda27e4acd71a524661c5cd165748568d279442b7f28f"},
    {&textXLYB, "textXLYB", 96, lengths(13, {}),
     "846ef31ae0475649d3194b9f2b92a1d789ad581d37b3a071a74d7b9e5e2f442f"},
    {&textPYZY, "textPYZY", 67, lengths(13, {{4, 12}, {6, 12}}),
     "67933043bae95070c0cc92792abadce06050582e93e932e4a1e046e751d4e768"},
    {&textHZBS, "textHZBS", 115, lengths(14, {{12, 13}}),
     "29ccd0829ed626bcb21aa0f8a74cf6db03929c22273c3e9939d9a3c7840c569d"},
    {&textSPHZ, "textSPHZ", 50, lengths(13, {{3, 12}}),
     "00f02b1e5bc659563826c0bd304a0d73bc7d8b6780429bab34d954e9d02375c4"},
    {&textLDZM, "textLDZM", 88, lengths(14, {{12, 13}}),
     "351bd2ca4fec6b099715c5ba90ed2557b5ba1488cf54ffc2bf4e2618767318b6"},
    {&textEWZM, "textEWZM", 66, lengths(13, {}),
     "36c218b979b6c989054c103d85184086172b71cb187022b3cdedc92bca9fef51"},
    {&textZBF, "textZBF", 111, lengths(13, {}),
     "c28dfd9b54a26fa5ffd30fcee3f8f081d40c4a626de17224f6d645d9bf676afd"},
    {&textPJM, "textPJM", 81, lengths(13, {}),
     "2f5e68c62249bf067125e05ddd38acb67e99c8d013f58fb09c72db6e2f17a4c9"},
    {&textPJM2, "textPJM2", 86, lengths(13, {}),
     "1e147802f7365c3506ff37c3b3f0a07e6abc3881817ef84e182b5459ccac02a6"},
    {&textTSFH, "textTSFH", 132, lengths(13, {}),
     "b724d28688949f9be16466d6a76648638ce13d1e2d68a1edaa95bc2c13250fff"},
};

// Counts the cells that are not placeholders, the cells a page shows as enabled buttons.
int symbolCount(const SymbolTable& table) {
    int n = 0;
    for (const auto& row : table)
        for (const auto& cell : row) n += isSymbolPlaceholder(cell) ? 0 : 1;
    return n;
}

TEST(symbolpadTables, ShapesCountsAndExactContents) {
    ASSERT_EQ(13, kSymbolTabCount);
    for (int i = 0; i < kSymbolTabCount; ++i) {
        const TableCase& c = kTables[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.table, kSymbolTabs[i].table);  // tab i shows this table
        // Every table has twelve rows, the length of each rowLengths vector.
        ASSERT_EQ(12, c.table->size());
        for (int r = 0; r < 12; ++r) EXPECT_EQ(c.rowLengths[r], (*c.table)[r].size()) << "row " << r + 1;
        EXPECT_EQ(c.symbols, symbolCount(*c.table));
        QStringList rows;
        // The digest pins every cell, its order and every placeholder, so any edit to a table
        // changes it and the digest must be recomputed on purpose.
        for (const auto& row : *c.table) rows << QStringList(row.toList()).join(' ');
        EXPECT_EQ(QByteArray(c.digest),
                  QCryptographicHash::hash(rows.join('\n').toUtf8(), QCryptographicHash::Sha256).toHex());
    }
}

TEST(symbolpadTables, InvariantsThePagesAndTheRowRelyOn) {
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.name);
        const SymbolTable& t = *c.table;
        for (int r = 0; r < t.size(); ++r) {
            for (int col = 0; col < t[r].size(); ++col) {
                const QString& cell = t[r][col];
                // No cell may be empty, since the check below is the only other rule on cell
                // contents.
                EXPECT_FALSE(cell.isEmpty());
                // Stored rows are joined by single blanks.
                for (const QChar ch : cell) EXPECT_FALSE(ch.isSpace()) << r << "," << col;
                // A page looks at the cell below each symbol.
                if (!isSymbolPlaceholder(cell) && r + 1 < t.size()) {
                    // For example, textShuZiXuHao has rows of 14 cells and a last row of 13, so
                    // the fourteenth cell of its eleventh row must be a placeholder for this to
                    // hold.
                    EXPECT_LT(col, t[r + 1].size()) << r << "," << col;
                }
            }
        }
    }
}

// One expected cell, written both as UTF-8 and as UTF-16 code units.
struct CellCase {
    const SymbolTable* table;
    int row, col;  // from 1, as a person counts
    const char* utf8;
    const char16_t* codeUnits;  // the exact code points
};

TEST(symbolpadTables, LookAlikesAreTheirOwnCharacters) {
    const CellCase cases[] = {
        {&textBiaoDian, 1, 1, "，", u"\uFF0C"},  {&textBiaoDian, 2, 1, ",", u","},
        {&textBiaoDian, 2, 10, "\"", u"\u0022"}, {&textBiaoDian, 2, 11, "\"", u"\u0022"},
        {&textBiaoDian, 10, 2, "＆", u"\uFF06"}, {&textBiaoDian, 11, 2, "&", u"\u0026"},
        {&textBiaoDian, 7, 5, "丨", u"\u4E28"},  {&textBiaoDian, 8, 5, "|", u"\u007C"},
        {&textBiaoDian, 8, 6, "\\", u"\\"},      {&textBiaoDian, 1, 12, "……", u"\u2026\u2026"},
        {&textYSDW, 2, 1, "＋", u"\uFF0B"},      {&textYSDW, 1, 1, "+", u"+"},
        {&textYSDW, 10, 8, "m³", u"m\u00B3"},    {&textXLYB, 1, 1, "Α", u"\u0391"},
        {&textXLYB, 10, 8, "tʃ", u"t\u0283"},    {&textPYZY, 5, 2, "ɑ", u"\u0251"},
        {&textPYZY, 5, 8, "ɡ", u"\u0261"},       {&textHZBS, 2, 14, "A", u"A"},
        {&textSPHZ, 11, 8, "の", u"\u306E"},     {&textPJM, 1, 1, "あ", u"\u3042"},
        {&textPJM2, 1, 1, "ア", u"\u30A2"},      {&textPJM2, 11, 12, "ー", u"\u30FC"},
        {&textTSFH, 3, 2, "·", u"\u00B7"},       {&textTSFH, 4, 7, "|", u"|"},
        {&textShuZiXuHao, 1, 2, "①", u"\u2460"},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Converts the 1-based row and column to indexes.
        const QString cell = (*c.table)[c.row - 1][c.col - 1];
        EXPECT_EQ(QString::fromUtf8(c.utf8), cell);
        // The code-unit check tells look-alikes apart even where the UTF-8 literal might be
        // mistyped, for example a full-width comma against an ASCII one.
        EXPECT_EQ(QString::fromUtf16(c.codeUnits), cell);
    }
    // Hiragana and katakana tabs begin as their names say.
    EXPECT_EQ(QStringList({"あ", "い", "う"}), QStringList(textPJM[0].mid(0, 3).toList()));
    EXPECT_EQ(QStringList({"ア", "イ", "ウ"}), QStringList(textPJM2[0].mid(0, 3).toList()));
}

TEST(symbolpadTables, TabsInTheirOrder) {
    const char* labels[] = {"标点符号",   "数字序号",   "运算/单位", "希腊/音标", "拼音/注音",
                            "汉字部首",   "生僻汉字",   "拉丁字母",  "俄文字母",  "制表符",
                            "日文平假名", "日文片假名", "特殊符号"};
    for (int i = 0; i < kSymbolTabCount; ++i) EXPECT_STREQ(labels[i], kSymbolTabs[i].text);
    // The skin path pattern; %1 is filled with an image file name.
    EXPECT_EQ(QString("/usr/share/kestime-qimpanel/kestime-skin/kestime-default/%1"), TAVRIN::icon_name);
}

// The skin folder's file when it is there, else the panel's own picture.
TEST(symbolpadTables, SkinImagesFallBackToThePanelsOwnPictures) {
    QTemporaryDir skin;
    ASSERT_TRUE(skin.isValid());
    const QString pattern = skin.path() + "/%1";
    // Only the file's presence matters here, not what the 4x4 image holds.
    QImage(4, 4, QImage::Format_ARGB32).save(skin.path() + "/close.png");
    // A file present in the skin folder is used from there.
    EXPECT_EQ(skin.path() + "/close.png", skinImageFrom(pattern, "close.png"));
    for (const char* file :
         {"im.png", "usercb-logo.png", "close_red.png", "symbolclear.png", "symbolclear-white.png"}) {
        SCOPED_TRACE(file);
        const QString path = skinImageFrom(pattern, file);
        // A file missing from the skin folder falls back to the same name under ":/skin/".
        EXPECT_EQ(QString(":/skin/") + file, path);
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull());
        // Something is drawn: not every pixel alike.
        bool drawn = false;
        // Compares every pixel with the top-left one and stops at the first difference.
        for (int y = 0; y < picture.height() && !drawn; ++y)
            for (int x = 0; x < picture.width() && !drawn; ++x)
                drawn = picture.pixel(x, y) != picture.pixel(0, 0);
        EXPECT_TRUE(drawn);
    }
}

struct BorderCase {
    int r, c;
    const char* rules;
};

TEST(symbolpadTables, BorderRulesDropSharedLines) {
    // x: symbol, A: placeholder; the second row is shorter than the first.
    const SymbolTable t = {{"x", "x", "A", "x"}, {"x", "A", "x"}, {"x", "x", "x", "x"}};
    const BorderCase cases[] = {
        {0, 0, "border-right: none;border-bottom: none;"},  // symbol right and below
        {0, 1, ""},                                         // placeholder right and below
        {0, 3, ""},                                         // row end; nothing below (shorter row)
        {1, 0, "border-bottom: none;"},                     // placeholder to the right
        {1, 2, "border-bottom: none;"},                     // row end
        {2, 0, "border-right: none;"},                      // last row keeps its bottom border
        {2, 3, ""},
    };
    // Each rule string must match exactly, including the order in which the right and bottom rules
    // appear.
    for (const BorderCase& c : cases)
        EXPECT_EQ(QString(c.rules), symbolCellBorders(t, c.r, c.c)) << c.r << "," << c.c;
}

}  // namespace
