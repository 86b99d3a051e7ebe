/*
 * Converts the "celldict_set" group to entries and back, and maps the browser's category indices
 * and the download step codes to texts and catalogue types. Every lookup by index or code falls
 * back to an empty text or the default type for values it does not know.
 */
#include "cellrules.h"

#include <QStringList>

#include "dictfile.h"
#include "zq_thesaurus_types.h"

namespace prefcenter {

namespace {

struct Category {
    const char* text;
    int resType;
};

// The order matches the browser's box; index 1 holds RES_DEFAULT.
const Category kCategories[kCategoryCount] = {
    {"推荐", RES_RECOMMENDED},  {"地理信息", RES_DEFAULT}, {"生活宝库", RES_LIFE},
    {"方言专区", RES_LOCALISM}, {"影视娱乐", RES_MOVIE},   {"电子游戏", RES_GAME},
    {"体育竞技", RES_SPORT},    {"人文社科", RES_HUMAN},   {"理工学科", RES_ENGINEER},
    {"经济法学", RES_ECONOMY},  {"医军农林", RES_MEDICAL}, {"艺术曲艺", RES_ART},
};

// A value containing commas may come back from QSettings as a list: ["120", "Name"] is joined to
// "120,Name". Any other type gives empty text, and that entry is kept with an empty name and
// count.
QString valueText(const QVariant& value, bool* skip) {
    *skip = false;
    if (value.type() == QVariant::StringList) {
        const QStringList items = value.toStringList();
        if (items.isEmpty()) {
            *skip = true;
            return QString();
        }
        return items.join(',');
    }
    if (value.type() == QVariant::String || value.type() == QVariant::ByteArray) return value.toString();
    return QString();
}

}  // namespace

QString cellFolderPath() { return passwordHomePath("/.config/tavrin/celldcits"); }

QVector<UserDict> parseCellGroup(const QMap<QString, QVariant>& group) {
    QVector<UserDict> entries;
    int counter = 0;
    for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
        bool skip = false;
        const QString text = valueText(it.value(), &skip);
        if (skip) continue;
        UserDict entry;
        entry.first = it.key();
        // Numbers count only entries kept, so a skipped key leaves no gap.
        entry.fourth = QString::number(++counter);
        const int comma = text.indexOf(',');
        // Splits at the first comma: "120,A,B" gives count "120" and name "A,B"; text without a
        // comma leaves both empty.
        if (comma >= 0) {
            entry.third = text.left(comma);
            entry.second = text.mid(comma + 1);
        }
        entries.append(entry);
    }
    return entries;
}

// The reverse of parseCellGroup: count "120" and name "A,B" give "120,A,B", which parses back to
// the same pair.
QString cellGroupValue(const UserDict& entry) { return entry.third + ',' + entry.second; }

const char* categoryText(int index) {
    return index >= 0 && index < kCategoryCount ? kCategories[index].text : "";
}

int categoryResType(int index) {
    return index >= 0 && index < kCategoryCount ? kCategories[index].resType : RES_DEFAULT;
}

// Any value outside CellStep gives an empty text.
QString stepText(int step) {
    switch (step) {
        case kStepDownloadFailed:
            return QString::fromUtf8("下载失败");
        case kStepDownloaded:
            return QString::fromUtf8("下载完成");
        case kStepInstalling:
            return QString::fromUtf8("正在安装");
        case kStepInstallFailed:
            return QString::fromUtf8("安装失败");
        case kStepInstalled:
            return QString::fromUtf8(kInstalledText);
        default:
            return QString();
    }
}

}  // namespace prefcenter
