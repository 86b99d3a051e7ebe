// The settings search index and the conflict list, without widgets.
#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>

#include "conflictlist.h"
#include "navigation.h"
#include "searchindex.h"

using namespace prefcenter;

namespace {

// Checks the settings search index, the search over it, and the conflict-list helpers without any
// widget. buildSearchIndex gives a map from page title to item names. searchSettings walks that
// map in key order and returns display rows, either "title" or "title-->item", plus the title of
// the first row, which the window uses to pick a page. The conflict helpers convert between the
// stored semicolon-joined value and the rows of a table whose row 0 is a title row. utf8List turns
// UTF-8 literals into a QStringList for comparison.
QStringList utf8List(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out.append(QString::fromUtf8(t));
    return out;
}

}  // namespace

TEST(prefcenterSearchIndex, SevenTitlesInCodeUnitOrderAndTheirItems) {
    const QMap<QString, QStringList> index = buildSearchIndex();
    // A QMap orders its keys by UTF-16 code unit, so the titles come out in that order and not in
    // page order.
    EXPECT_EQ(index.keys(),
              utf8List({"五笔设置", "基本设置", "拼音设置", "按键设置", "用户账号", "词库设置", "语音设置"}));
    int items = 0;
    for (const QStringList& list : index) items += list.size();
    // 10 + 13 + 10 + 2 + 15 + 4 + 9 = 63, the sum of the per-title counts below.
    EXPECT_EQ(items, 63);
    const struct {
        const char* title;
        int count;
        const char* first;
        const char* last;
    } cases[] = {
        {"基本设置", 10, "默认设置", "打开输入法管理器"}, {"词库设置", 13, "用户词库", "词条数"},
        {"按键设置", 10, "翻页按键", "全半角切换"},       {"语音设置", 2, "语种选择", "普通话（中）"},
        {"拼音设置", 15, "特殊习惯", "in=ing"},           {"五笔设置", 4, "输入风格", "四码唯一时自动上屏"},
        {"用户账号", 9, "账号信息", "恢复至本地"},
    };
    for (const auto& c : cases) {
        const QStringList list = index.value(QString::fromUtf8(c.title));
        ASSERT_EQ(list.size(), c.count) << c.title;
        EXPECT_EQ(list.first(), QString::fromUtf8(c.first)) << c.title;
        EXPECT_EQ(list.last(), QString::fromUtf8(c.last)) << c.title;
    }
    // Every title is a page the window knows by that name.
    for (const QString& title : index.keys()) EXPECT_GE(pageOfSearchText(title), 0) << title.toStdString();
}

TEST(prefcenterSearchIndex, HitsInVisitingOrderWithTheFirstTitle) {
    const QMap<QString, QStringList> index = buildSearchIndex();
    // A title row appears when the title itself contains the text. It is followed by
    // "title-->item" rows for matching items only, so "设置" shows just two of the basic page's
    // items. Matching ignores case, and rows keep the stored case: "Z=ZH" finds "z=zh". The first
    // title can come from an item row, as with "自定义短语". Empty text, "-->" and misses give no rows
    // and an empty first title.
    const struct {
        const char* text;
        std::initializer_list<const char*> rows;
        const char* first;
    } cases[] = {
        {"设置",
         {"五笔设置", "基本设置", "基本设置-->默认设置", "基本设置-->独占设置", "拼音设置", "按键设置",
          "词库设置", "语音设置"},
         "五笔设置"},
        {"自定义短语",
         {"用户账号-->自定义短语", "词库设置-->自定义短语", "词库设置-->添加自定义短语"},
         "用户账号"},
        {"特殊习惯", {"五笔设置-->特殊习惯", "拼音设置-->特殊习惯"}, "五笔设置"},
        {"Z=ZH", {"拼音设置-->z=zh"}, "拼音设置"},
        {"eng", {"拼音设置-->en=eng"}, "拼音设置"},
        {"CTRL+shift", {"按键设置-->Ctrl+Shift"}, "按键设置"},
        {"拼音", {"基本设置-->拼音", "拼音设置", "按键设置-->拼音五笔切换"}, "基本设置"},
        {"词库设置", {"词库设置"}, "词库设置"},
        {"快捷键", {}, ""},
        {"设置x", {}, ""},
        {"", {}, ""},
        {"-->", {}, ""},
    };
    for (const auto& c : cases) {
        const SearchHits hits = searchSettings(index, QString::fromUtf8(c.text));
        EXPECT_EQ(hits.rows, utf8List(c.rows)) << c.text;
        EXPECT_EQ(hits.firstTitle, QString::fromUtf8(c.first)) << c.text;
    }
}

TEST(prefcenterConflictList, StoredValueToRows) {
    // conflictValueText turns the stored value into one text, and splitConflictNames splits it on
    // ';' without trimming or dropping empty pieces. Empty or null values give one empty row. A
    // QStringList value is joined back with ',' before splitting, so "fcitx,ibus" stays one name.
    const struct {
        QVariant stored;
        std::initializer_list<const char*> rows;
    } cases[] = {
        {QString("sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog"),
         {"sogou-qimpanel-watchdog", "sogou-qimpanel", "sogouImeService", "sogouImeService-watchdog"}},
        {QString(), {""}},  // an emptied list shows one empty row
        {QVariant(), {""}},
        {QString("a;;b;"), {"a", "", "b", ""}},
        {QString(" a ; "), {" a ", " "}},
        {QString("x;y"), {"x", "y"}},
        // An unquoted "," in the file reaches us as a list: the text survives.
        {QStringList{"fcitx", "ibus;x"}, {"fcitx,ibus", "x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitConflictNames(conflictValueText(c.stored)), utf8List(c.rows))
            << c.stored.toString().toStdString();
    }
}

TEST(prefcenterConflictList, NonEmptyNamesJoined) {
    const struct {
        std::initializer_list<const char*> rows;
        const char* stored;
    } cases[] = {
        {{"a", "", "b", ""}, "a;b"},
        {{}, ""},
        {{"", ""}, ""},
        {{" a ", " ", "a", "a"}, " a ; ;a;a"},  // no trimming, duplicates kept
        {{"x;y", "z"}, "x;y;z"},                // a typed ";" becomes two names
    };
    for (const auto& c : cases) EXPECT_EQ(joinConflictNames(utf8List(c.rows)), QString::fromUtf8(c.stored));
}

TEST(prefcenterConflictList, DeleteRemovesOnlyAContentRowInsideTheTable) {
    // Row 0 is the title row. A selection is deletable only when 1 <= selected < rowCount, and -1
    // stands for an item outside the table.
    const struct {
        int selected;
        int rowCount;
        bool deletable;
    } cases[] = {
        {0, 5, false},                                // the title row
        {-1, 5, false},                               // an item of no table
        {1, 5, true},   {4, 5, true}, {5, 5, false},  // gone after earlier deletions
        {1, 1, false},                                // only the title row left
    };
    for (const auto& c : cases) {
        EXPECT_EQ(conflictRowDeletable(c.selected, c.rowCount), c.deletable)
            << c.selected << "/" << c.rowCount;
    }
}
