/*
 * Keeps the seven pages' names in one table indexed by page number, and looks them up by index, by
 * search text or from the start-up arguments.
 */
#include "navigation.h"

namespace prefcenter {

namespace {

const PageEntry kPages[kPageCount] = {
    {"label_3", "基本设置", "widget", "基本设置"},     {"label_4", "词库设置", "widget_2", "词库设置"},
    {"label_5", "快捷键设置", "widget_3", "按键设置"}, {"label_6", "语音设置", "widget_4", "语音设置"},
    {"label_7", "拼音设置", "widget_5", "拼音设置"},   {"label_8", "五笔设置", "widget_6", "五笔设置"},
    {"label_9", "用户账号", "widget_7", "用户账号"},
};

}  // namespace

// An index out of range falls back to entry 0, so pageEntry(9) gives the basic page.
const PageEntry& pageEntry(int index) { return kPages[index < 0 || index >= kPageCount ? 0 : index]; }

int pageOfSearchText(const QString& text) {
    const QString first = text.split(QStringLiteral("-->")).first();
    for (int i = 0; i < kPageCount; ++i) {
        if (first == QString::fromUtf8(kPages[i].searchTitle)) {
            return i;
        }
    }
    return -1;
}

bool startsWithLogin(const QStringList& arguments) {
    // Only the first five characters count, so both "login" and "login2" pass.
    return arguments.size() == 2 && arguments.at(1).left(5) == QLatin1String("login");
}

}  // namespace prefcenter
