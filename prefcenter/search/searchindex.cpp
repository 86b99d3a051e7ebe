/*
 * Holds a fixed table of seven page titles with their item texts, which buildSearchIndex turns
 * into a map. searchSettings walks that map in key order. It adds a title row when the title
 * matches, and a "title-->item" row for each matching item. It also keeps the title of the first
 * row found.
 */
#include "searchindex.h"

namespace prefcenter {

namespace {

// The entries are listed in page order, but the map returns them sorted by title.
const struct {
    const char* title;
    std::initializer_list<const char*> items;
} kIndex[] = {
    {"基本设置",
     {"默认设置", "隐藏状态栏", "候选词个数", "输入方式", "拼音", "五笔", "独占模式", "独占设置",
      "输入法管理", "打开输入法管理器"}},
    {"词库设置",
     {"用户词库", "清除用户词库", "自定义短语", "添加自定义短语", "编写", "排列位置", "操作", "编辑", "删除",
      "分类词库", "添加分类词库", "词库名称", "词条数"}},
    {"按键设置",
     {"翻页按键", "逗号句号", "减号等号", "左右方括号", "Ctrl+Shift", "语音输入", "拼音五笔切换",
      "中英文标点切换", "简繁体切换", "全半角切换"}},
    {"语音设置", {"语种选择", "普通话（中）"}},
    {"拼音设置",
     {"特殊习惯", "全拼", "首字母简拼", "双拼", "双拼方案设定", "模糊音", "z=zh", "c=ch", "s=sh", "r=l",
      "l=n", "f=h", "an=ang", "en=eng", "in=ing"}},
    {"五笔设置", {"输入风格", "纯五笔", "特殊习惯", "四码唯一时自动上屏"}},
    {"用户账号",
     {"账号信息", "登录状态", "账号名", "账号同步", "用户词", "自定义短语", "输入法配置", "备份到云端",
      "恢复至本地"}},
};

}  // namespace

QMap<QString, QStringList> buildSearchIndex() {
    QMap<QString, QStringList> index;
    for (const auto& page : kIndex) {
        QStringList items;
        // Items that repeat across pages, such as "特殊习惯" and "自定义短语", are kept under each page, so
        // one search can list them twice.
        for (const char* item : page.items) items.append(QString::fromUtf8(item));
        index.insert(QString::fromUtf8(page.title), items);
    }
    return index;
}

SearchHits searchSettings(const QMap<QString, QStringList>& index, const QString& text) {
    SearchHits hits;
    if (text.isEmpty()) {
        return hits;
    }
    for (auto it = index.constBegin(); it != index.constEnd(); ++it) {
        if (it.key().contains(text, Qt::CaseInsensitive)) {
            hits.rows.append(it.key());
            // The first title comes in key order, not table order. For example, "拼" first hits
            // "基本设置-->拼音", so firstTitle is "基本设置" even though "拼音设置" itself matches later.
            if (hits.firstTitle.isEmpty()) hits.firstTitle = it.key();
        }
        for (const QString& item : it.value()) {
            if (item.contains(text, Qt::CaseInsensitive)) {
                // Continuing that example, the rows are "基本设置-->拼音", then "拼音设置", then
                // "拼音设置-->全拼", "-->首字母简拼", "-->双拼" and "-->双拼方案设定", and then "按键设置-->拼音五笔切换".
                hits.rows.append(QStringLiteral("%1-->%2").arg(it.key(), item));
                if (hits.firstTitle.isEmpty()) hits.firstTitle = it.key();
            }
        }
    }
    return hits;
}

}  // namespace prefcenter
