/*
 * Builds the strip's constant tables during static initialisation. Text tables go through table(),
 * which turns each UTF-8 literal into a QString cell, while the editing keys' table holds resource
 * paths made by icon(). Empty strings mark blank cells, and every row has ten cells.
 * mini_textBiaoDian copies textBiaoDian's first row, which works because that table is defined
 * earlier in this same unit. The style string takes the border rules and two icon URLs through
 * QString::arg.
 */
#include "symboltables.h"

#include <initializer_list>

namespace {

// Cells are spelled with escapes so the exact code points survive any editor.
SymbolTable table(std::initializer_list<std::initializer_list<const char*>> rows) {
    SymbolTable t;
    for (const auto& row : rows) {
        QVector<QString> cells;
        for (const char* cell : row) cells.append(QString::fromUtf8(cell));
        t.append(cells);
    }
    return t;
}

// Gives ":/res/" plus the name, e.g. ":/res/zuo-inactive.png"; QLatin1String fits the ASCII file
// names passed here.
QString icon(const char* file) { return QStringLiteral(":/res/%1").arg(QLatin1String(file)); }

}  // namespace

// The same pattern icon() fills, with its single %1 slot left open for other code.
const QString icon_name = QStringLiteral(":/res/%1");

// Seven key icons and then three blank cells; addControls numbers only non-blank key cells, so the
// icons get button ids 0..6 in this order and the blanks get none.
const SymbolTable mini_gongneng = {{icon("zuo-inactive.png"), icon("shang-inactive.png"),
                                    icon("xia-inactive.png"), icon("you-inactive.png"),
                                    icon("shanchu-inactive.png"), icon("kong-inactive.png"),
                                    icon("huanhang-inactive.png"), QString(), QString(), QString()}};

const SymbolTable mini_textShuZi = table({{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}});

const SymbolTable textShuZi = table({
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
    // 〇一二三四五六七八九
    {u8"\u3007", u8"\u4E00", u8"\u4E8C", u8"\u4E09", u8"\u56DB", u8"\u4E94", u8"\u516D", u8"\u4E03",
     u8"\u516B", u8"\u4E5D"},
    // 零壹贰叁肆伍陆柒捌玖
    {u8"\u96F6", u8"\u58F9", u8"\u8D30", u8"\u53C1", u8"\u8086", u8"\u4F0D", u8"\u9646", u8"\u67D2",
     u8"\u634C", u8"\u7396"},
    // 拾佰仟万亿
    {u8"\u62FE", u8"\u4F70", u8"\u4EDF", u8"\u4E07", u8"\u4EBF", "", "", "", "", ""},
});

const SymbolTable mini_textZiMu = table({{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}});

const SymbolTable textZiMu = table({
    {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
    {"k", "l", "m", "n", "o", "p", "q", "r", "s", "t"},
    {"u", "v", "w", "x", "y", "z", "", "", "", ""},
    {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
    {"K", "L", "M", "N", "O", "P", "Q", "R", "S", "T"},
    {"U", "V", "W", "X", "Y", "Z", "", "", "", ""},
});

const SymbolTable textBiaoDian = table({
    // ，。、；：？！·…—
    {u8"\uFF0C", u8"\u3002", u8"\u3001", u8"\uFF1B", u8"\uFF1A", u8"\uFF1F", u8"\uFF01", u8"\u00B7",
     u8"\u2026", u8"\u2014"},
    // ～ ‘’ “” \ / ˉ ¨ ― ˇ ∶
    {u8"\uFF5E", u8"\u2018\u2019", u8"\u201C\u201D", "\\", "/", u8"\u02C9", u8"\u00A8", u8"\u2015",
     u8"\u02C7", u8"\u2236"},
    // ﹕ ﹗ ｀ ＇ 〃 ＂ 々 ｜ ‖ <>
    {u8"\uFE55", u8"\uFE57", u8"\uFF40", u8"\uFF07", u8"\u3003", u8"\uFF02", u8"\u3005", u8"\uFF5C",
     u8"\u2016", "<>"},
    // ＜＞ 〈〉 《》 ≮≯ () （） 〔〕 ［］ 〖〗 【】
    {u8"\uFF1C\uFF1E", u8"\u3008\u3009", u8"\u300A\u300B", u8"\u226E\u226F", "()", u8"\uFF08\uFF09",
     u8"\u3014\u3015", u8"\uFF3B\uFF3D", u8"\u3016\u3017", u8"\u3010\u3011"},
    // 「」 『』 ﹝﹞ {} ｛｝ ︿﹀ ︽︾ ︹︺ ︵︶ ︻︼
    {u8"\u300C\u300D", u8"\u300E\u300F", u8"\uFE5D\uFE5E", "{}", u8"\uFF5B\uFF5D", u8"\uFE3F\uFE40",
     u8"\uFE3D\uFE3E", u8"\uFE39\uFE3A", u8"\uFE35\uFE36", u8"\uFE3B\uFE3C"},
    // ﹁﹂ ﹃﹄ ︷︸
    {u8"\uFE41\uFE42", u8"\uFE43\uFE44", u8"\uFE37\uFE38", "", "", "", "", "", "", ""},
});

// The one-row table is the full table's first row (defined above, so built after it).
const SymbolTable mini_textBiaoDian = {textBiaoDian.first()};

// %1 is placed among the normal rule's declarations, so the border rules must be bare
// declarations. Text cells pass empty strings for %2 and %3, which leaves url() empty.
const QString specificBtn_sytle = QStringLiteral(
    "QPushButton{background-color: rgb(255, 255, 255);background-image:url(%2);background-repeat: "
    "no-repeat;background-position:center;border: 1px solid #D2DADF;%1;outline:none;}QPushButton:hover{"
    "background-color: rgb(255, 255, 255); background-image:url(%3);background-position:center;"
    "outline:none;border: 1px solid #1987F6}");
