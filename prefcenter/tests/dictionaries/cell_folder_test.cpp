// The installed cloud dictionaries: the group "celldict_set" read into entries
// and written back (one table of cases each way), ids that may name a file, and
// removals that leave a dictionary installed meanwhile alone, and a settings
// file Qt cannot fully read kept beside before a write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <ostream>

#include "appconfiguration.h"
#include "cellfolder.h"
#include "cellrules.h"
#include "gui_test_support.h"
#include "prefcenter_test_env.h"

namespace {

// Every path in these tests hangs off this folder under the home that guitest::passwordHome()
// returns, so all tests in the process share one settings file.
QString tavrin() { return QString::fromStdString(guitest::passwordHome()) + "/.config/tavrin"; }

// Replaces the whole file each call; a failed ASSERT_TRUE here only leaves this helper, so the
// calling test still runs on.
void writeIni(const QByteArray& text) {
    QDir().mkpath(tavrin());
    QFile file(tavrin() + "/inputmethod.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The lines of the group as they stand in the file.
QStringList groupLines() {
    QFile file(tavrin() + "/inputmethod.ini");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    bool inGroup = false;
    // Splits the raw bytes on newlines and trims each one, so CRLF endings and indentation don't
    // count.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            // Only the exact header "[celldict_set]" switches collection on, and any other header
            // switches it off, so lines of other groups are never returned.
            inGroup = line == "[celldict_set]";
        } else if (inGroup && !line.isEmpty()) {
            out << line;
        }
    }
    return out;
}

QStringList entryTexts(const QVector<UserDict>& entries) {
    QStringList out;
    // The multi-argument arg() fills all four placeholders in one pass, so a '%' inside a name is
    // not read as a placeholder.
    for (const UserDict& e : entries) out << QString("%1|%2|%3|%4").arg(e.first, e.second, e.third, e.fourth);
    return out;
}

struct ReadCase {
    const char* name;
    const char* group;    // the group's lines in the file
    QStringList entries;  // id|name|count|number
};

// Makes gtest print the case name rather than the raw struct bytes when a case fails.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class prefcenterCellFolderRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(prefcenterCellFolderRead, GroupToEntries) {
    // A [common] group comes first, so the read must pick out its own group and skip the others.
    writeIni(QByteArray("[common]\ninput_mode=1\n\n[celldict_set]\n") + GetParam().group + "\n");
    CellFolder folder;
    EXPECT_EQ(entryTexts(folder.getUserDict()), GetParam().entries);
    // Constructing the folder is enough to create the "celldcits" directory.
    EXPECT_TRUE(QDir(tavrin() + "/celldcits").exists());
}

// The value splits at its first comma: "567=1200,games" gives count 1200 and name "games". The
// fourth field is the entry's 1-based position after keys are sorted as strings.
const ReadCase kReadCases[] = {
    {"Empty", "", {}},
    {"Quoted", "567=\"1200,games\"", {"567|games|1200|1"}},
    {"Unquoted", "567=1200,games", {"567|games|1200|1"}},
    // A name keeps its own commas, quoted or not.
    {"NameWithCommasQuoted", "9=\"5,a,b\"", {"9|a,b|5|1"}},
    {"NameWithCommasUnquoted", "9=5,a,b", {"9|a,b|5|1"}},
    {"NameWithEquals", "9=\"5,a=b\"", {"9|a=b|5|1"}},
    {"NoComma", "9=plain", {"9|||1"}},
    // Plain string order: 100 before 20.
    {"KeyOrder", "20=\"2,b\"\n100=\"1,a\"", {"100|a|1|1", "20|b|2|2"}},
    // Qt writes other than Latin-1 as escapes.
    {"Escaped", "701=\"4000,\\x5317\\x4eac\\x5730\\x540d\"", {"701|北京地名|4000|1"}},
};

// gtest needs each case name to be unique and made of letters, digits or underscores, since it
// becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Cases, prefcenterCellFolderRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(prefcenterCellFolder, SaveWritesTheListWholeLaterEntryWins) {
    writeIni("[celldict_set]\n1=\"1,one\"\n2=\"2,two\"\n");
    CellFolder folder;
    QVector<UserDict>& list = folder.getUserDict();
    ASSERT_EQ(list.size(), 2);
    list.remove(0);  // key 1 is gone from the file after save
    list.append({"7", "first", "10", "9"});
    list.append({"7", "n,m", "11", "10"});
    folder.save();
    // Key 1 is gone, and the second key-7 entry ("11,n,m") replaces the first. The numbers "9" and
    // "10" are not written.
    EXPECT_EQ(groupLines(), (QStringList{"2=\"2,two\"", "7=\"11,n,m\""}));
    CellFolder again;
    // On reading again, numbers come from position (1, 2), not from what was appended.
    EXPECT_EQ(entryTexts(again.getUserDict()), (QStringList{"2|two|2|1", "7|n,m|11|2"}));
}

TEST(prefcenterCellFolder, AddUpdateDeleteAndNumbers) {
    writeIni("[celldict_set]\n5=\"50,five\"\n");
    CellFolder folder;
    // The new entry takes the next number; with one entry already there, that is 2.
    EXPECT_EQ(folder.addUserDict("6", "six", "60"), 2);
    EXPECT_EQ(groupLines(), (QStringList{"5=\"50,five\"", "6=\"60,six\""}));
    folder.updateUserDict("6", "SIX", "61", "2");
    EXPECT_EQ(groupLines(), (QStringList{"5=\"50,five\"", "6=\"61,SIX\""}));
    folder.deleteUserDict("1");
    EXPECT_EQ(groupLines(), (QStringList{"6=\"61,SIX\""}));
    // A key no entry has changes nothing.
    folder.deleteUserDict("77");
    EXPECT_EQ(groupLines(), (QStringList{"6=\"61,SIX\""}));
    // This returns 3 although only one entry remains, because numbers are reassigned only by
    // refresh(); after it, 6 is 1 and 8 is 2.
    EXPECT_EQ(folder.addUserDict("8", "eight", "80"), 3);
    folder.refresh();
    EXPECT_EQ(entryTexts(folder.getUserDict()), (QStringList{"6|SIX|61|1", "8|eight|80|2"}));
}

TEST(prefcenterCellFolder, RemovalKeepsADictionaryInstalledAfterTheLastRefresh) {
    writeIni("[celldict_set]\n1=\"1,one\"\n");
    CellFolder folder;
    ASSERT_EQ(folder.getUserDict().size(), 1);
    {
        // The browser's install step, through its own settings object.
        AppConfiguration browser;
        QMap<QString, QVariant> entry{{"2", "2,two"}};
        browser.setCellDicts(entry, false);
    }
    folder.deleteUserDict("1");
    // Key 2 was written by another settings object after the folder read the file, yet it survives
    // the delete, so the delete does not write the stale list back whole.
    EXPECT_EQ(groupLines(), (QStringList{"2=\"2,two\""}));
}

TEST(prefcenterCellFolder, InstalledInIdOrderWithTheFolder) {
    writeIni("[celldict_set]\nb-2=\"3,c\"\n10=\"1,a\"\n9=\"2,b\"\n");
    CellFolder folder;
    EXPECT_EQ(folder.folderPath(), tavrin() + "/celldcits");
    {
        AppConfiguration other;
        QMap<QString, QVariant> entry{{"11", "4,d"}};
        other.setCellDicts(entry, false);
    }
    // installed() sees key 11, written after construction, and sorts ids as strings ("10" < "11" <
    // "9" < "b-2"); the fourth field stays empty.
    EXPECT_EQ(entryTexts(folder.installed()), (QStringList{"10|a|1|", "11|d|4|", "9|b|2|", "b-2|c|3|"}));
}

TEST(prefcenterCellRules, DictionaryIds) {
    struct Case {
        const char* id;
        bool safe;
    } cases[] = {{"567", true},  {"a_B-9", true}, {"", false},     {"../x", false},
                 {"a/b", false}, {"..", false},   {".bin", false}, {"a b", false},
                 {"名", false},  {"a\nb", false}, {"a%2f", false}};
    for (const Case& c : cases)
        EXPECT_EQ(userfiles::isSafeDictionaryId(QString::fromUtf8(c.id)), c.safe) << c.id;
    EXPECT_TRUE(userfiles::isSafeDictionaryId(QString(64, 'a')));
    // 64 characters is the longest id accepted.
    EXPECT_FALSE(userfiles::isSafeDictionaryId(QString(65, 'a')));
}

TEST(prefcenterCellRules, CategoriesAndSteps) {
    const char* texts[] = {"推荐",     "地理信息", "生活宝库", "方言专区", "影视娱乐", "电子游戏",
                           "体育竞技", "人文社科", "理工学科", "经济法学", "医军农林", "艺术曲艺"};
    const int types[] = {12, 9999, 8, 9, 7, 6, 5, 3, 4, 2, 1, 11};
    for (int i = 0; i < prefcenter::kCategoryCount; ++i) {
        EXPECT_STREQ(prefcenter::categoryText(i), texts[i]);
        EXPECT_EQ(prefcenter::categoryResType(i), types[i]) << i;
    }
    // Indices outside 0..kCategoryCount-1, here 12 and -1, give 9999, the same as index 1.
    EXPECT_EQ(prefcenter::categoryResType(12), 9999);
    EXPECT_EQ(prefcenter::categoryResType(-1), 9999);
    const char* steps[] = {"下载失败", "下载完成", "正在安装", "安装失败", "已安装"};
    // Return codes -1 to 3 map to steps[rc + 1].
    for (int rc = -1; rc <= 3; ++rc) EXPECT_EQ(prefcenter::stepText(rc), QString::fromUtf8(steps[rc + 1]));
}

}  // namespace

// Qt rewrites the whole file from what it parsed: the user's original stays beside it.
TEST(prefcenterCellFolder, WriteKeepsAFileQtCannotReadBesideIt) {
    writeIni("[celldict_set]\n5=\"50,five\"\n");
    CellFolder folder;
    const QByteArray broken =
        "[common]\nno equals here at all\ninput_mode=4\n[celldict_set]\n5=\"50,five\"\n";
    // The folder already read the good file; only now does the file gain a line with no '=',
    // before the add writes.
    writeIni(broken);
    folder.addUserDict("6", "six", "60");
    const QStringList copies =
        QDir(tavrin()).entryList(QStringList{"inputmethod.ini.unreadable-*"}, QDir::Files);
    // Exactly one "inputmethod.ini.unreadable-*" copy must exist, byte for byte the file as it
    // stood before the write.
    ASSERT_EQ(copies.size(), 1);
    QFile copy(tavrin() + "/" + copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), broken);
    EXPECT_EQ(groupLines(), (QStringList{"5=\"50,five\"", "6=\"60,six\""}));
}
