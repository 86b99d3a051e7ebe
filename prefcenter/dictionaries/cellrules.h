// What the cloud-dictionary functions decide without a widget: the group
// "celldict_set" (id -> "count,name"), dictionary ids that may name a file,
// the browser's categories and the texts of a download's steps.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "celllisting.h"
#include "userdict.h"

namespace prefcenter {

// The folder of the unpacked dictionaries under the password-database home,
// without a trailing slash.
QString cellFolderPath();

// The group's keys and values as read: entries (id, name, count, sequence
// number from 1) in key order. A value read as a list (written unquoted by
// another hand) is joined with commas; an empty list is skipped. The text is
// split at its first comma only, so a name keeps its own commas.
QVector<UserDict> parseCellGroup(const QMap<QString, QVariant>& group);
// The value stored for an entry: "count,name".
QString cellGroupValue(const UserDict& entry);

// The browser's categories in box order: the catalogue type each index asks
// for; index 1 (regions, asked by region instead) and any index outside the
// box give the default type.
constexpr int kCategoryCount = 12;
constexpr int kRegionCategory = 1;
const char* categoryText(int index);
int categoryResType(int index);

// Steps of a download as the worker reports them.
enum CellStep {
    kStepDownloadFailed = -1,
    kStepDownloaded = 0,
    kStepInstalling = 1,
    kStepInstallFailed = 2,
    kStepInstalled = 3
};
QString stepText(int step);

// The cells' texts.
constexpr char kDownloadText[] = "下载";
constexpr char kInstalledText[] = "已安装";
constexpr char kDownloadingText[] = "正在下载...";

}  // namespace prefcenter
