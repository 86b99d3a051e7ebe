// A change the settings program cannot save (the disk is full): the message
// names the file and the reason at once, the window shows what the file
// holds, and the file is left whole; a later change is saved without the
// failed one. Writes fail through a file-size limit, which stops root too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "celldictresync.h"
#include "customtable.h"
#include "dictionarypage.h"
#include "file_size_limit.h"
#include "full_disk.h"
#include "gui_test_support.h"
#include "mainwindow.h"
#include "navigation.h"
#include "prefcenter_test_env.h"
#include "save_failure_notice.h"

using namespace prefcentertest;
using savefailuretest::answerSaveFailure;
using savefailuretest::Notice;

namespace {

QString phrasePath() {
    return QString::fromStdString(guitest::passwordHome()) + "/.config/tavrin/usercustom.bin";
}

QStringList phraseRows(CustomTable* table) {
    QStringList rows;
    for (int row = 1; row < table->rowCount(); ++row) {
        rows << table->cellText(row, 0) + "=" + table->cellText(row, 2) + "," + table->cellText(row, 1);
    }
    return rows;
}

DictionaryPage* dictionaryPage(MainWindow& window) {
    return static_cast<DictionaryPage*>(window.page(prefcenter::DictionaryPage));
}

struct PhraseCase {
    const char* name;
    std::function<void(CustomTable*, DictionaryPage*)> change;
};

void PrintTo(const PhraseCase& c, std::ostream* os) { *os << c.name; }

class prefcenterPhraseSaveFails : public testing::TestWithParam<PhraseCase> {};

}  // namespace

TEST_P(prefcenterPhraseSaveFails, MessageNamesTheFileAndTheTableShowsTheDisk) {
    const QByteArray onDisk = utf16File(QString::fromUtf8("ab=1,甲\ncd=3,乙\n"));
    QDir().mkpath(QFileInfo(phrasePath()).path());
    {
        QFile file(phrasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(onDisk);
    }
    MainWindow window;
    window.show();
    DictionaryPage* page = dictionaryPage(window);
    CustomTable* table = page->phraseTable();
    const QStringList shown{QString::fromUtf8("ab=1,甲"), QString::fromUtf8("cd=3,乙")};
    ASSERT_EQ(phraseRows(table), shown);
    Notice notice;
    {
        testsupport::FileSizeLimit full;
        GetParam().change(table, page);
        EXPECT_EQ(phraseRows(table), shown);
        notice = answerSaveFailure();
    }
    ASSERT_TRUE(notice.shown);
    EXPECT_TRUE(notice.content.contains("usercustom.bin")) << notice.content.toStdString();
    EXPECT_TRUE(notice.content.contains(QString::fromUtf8("本次修改未生效"))) << notice.content.toStdString();
    EXPECT_FALSE(notice.cancelShown);
    EXPECT_TRUE(notice.lookProblems.isEmpty()) << notice.lookProblems.toStdString();
    EXPECT_EQ(readBytes(phrasePath()), onDisk);
    EXPECT_EQ(phraseRows(table), shown);
    // With room again, the next change is saved, and only that one.
    page->addUserDict("ef", "2", QString::fromUtf8("丙"));
    EXPECT_EQ(readBytes(phrasePath()), utf16File(QString::fromUtf8("ab=1,甲\ncd=3,乙\nef=2,丙\n")));
    EXPECT_EQ(phraseRows(table), shown + QStringList{QString::fromUtf8("ef=2,丙")});
}

const PhraseCase kPhraseCases[] = {
    {"Add",
     [](CustomTable*, DictionaryPage* page) { page->addUserDict("nh", "2", QString::fromUtf8("你好")); }},
    {"Edit",
     [](CustomTable* table, DictionaryPage*) {
         table->updateRowContent(2, {"xy", "z", "9"});
     }},
    {"Delete", [](CustomTable*, DictionaryPage* page) { page->notify_delete_table(1); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, prefcenterPhraseSaveFails, testing::ValuesIn(kPhraseCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SettingCase {
    const char* name;
    const char* key;
    std::function<void(MainWindow&)> change;
    // The control shows the file's value again.
    std::function<bool(MainWindow&)> showsTheFile;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class prefcenterSettingSaveFails : public testing::TestWithParam<SettingCase> {};

template <typename T>
T* control(MainWindow& window, const char* name) {
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace

TEST_P(prefcenterSettingSaveFails, MessageNamesTheFileAndTheControlShowsTheDisk) {
    const SettingCase& c = GetParam();
    MainWindow window;
    window.show();
    const QMap<QString, QString> onDisk = readIni();
    ASSERT_FALSE(onDisk.isEmpty());
    ASSERT_TRUE(c.showsTheFile(window));
    Notice notice;
    {
        testsupport::FileSizeLimit full;
        c.change(window);
        notice = answerSaveFailure();
    }
    ASSERT_TRUE(notice.shown);
    EXPECT_TRUE(notice.content.contains("inputmethod.ini")) << notice.content.toStdString();
    EXPECT_FALSE(notice.cancelShown);
    EXPECT_TRUE(notice.lookProblems.isEmpty()) << notice.lookProblems.toStdString();
    EXPECT_EQ(readIni(), onDisk);
    EXPECT_TRUE(c.showsTheFile(window));
    EXPECT_EQ(window.configuration().m_configMap.value(c.key).toString(), onDisk.value(c.key));

    // With room again, another change is written, and the failed one is not.
    control<QCheckBox>(window, "checkBox_7")->click();  // "z=zh"
    QCoreApplication::processEvents();
    QMap<QString, QString> expected = onDisk;
    expected["phonetic/fuzzy_syllables"] = "100000000";
    EXPECT_EQ(readIni(), expected);
}

const SettingCase kSettingCases[] = {
    {"CheckBox", "common/oneself_mode", [](MainWindow& w) { control<QCheckBox>(w, "checkBox_15")->click(); },
     [](MainWindow& w) { return !control<QCheckBox>(w, "checkBox_15")->isChecked(); }},
    {"FlagRow", "shortcut/page_turning_shortcut",
     [](MainWindow& w) { control<QCheckBox>(w, "checkBox_3")->click(); },
     [](MainWindow& w) { return control<QCheckBox>(w, "checkBox_3")->isChecked(); }},
    {"ComboBox", "common/preliminary_word_num",
     [](MainWindow& w) { control<QComboBox>(w, "comboBox_2")->setCurrentText("7"); },
     [](MainWindow& w) { return control<QComboBox>(w, "comboBox_2")->currentText() == "5"; }},
};

INSTANTIATE_TEST_SUITE_P(Controls, prefcenterSettingSaveFails, testing::ValuesIn(kSettingCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A settings file listing cloud dictionary 9001, and its file ("DICT").
QString installCloudDictionary() {
    presetIni({{"celldict_set/9001", QString::fromUtf8("\"120,词库\"")}});
    const QString dictionary = QFileInfo(iniPath()).path() + "/celldcits/9001.bin";
    QDir().mkpath(QFileInfo(dictionary).path());
    QFile file(dictionary);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("DICT");
    return dictionary;
}

}  // namespace

// A change on a nearly full disk, where Qt's lock file still fits but its
// copy of the file does not: the file stays byte for byte, the message comes,
// and the cloud dictionaries compared afterwards (as after a logout) are all
// still listed, so none is deleted.
TEST(prefcenterFullDisk, SettingSaveKeepsTheFileAndTheCloudDictionary) {
    const QString dictionary = installCloudDictionary();
    const QString folder = QFileInfo(iniPath()).path();
    MainWindow window;
    window.show();
    const QByteArray before = readBytes(iniPath());
    ASSERT_TRUE(before.contains("9001=")) << before.toStdString();
    MessageCapture capture;
    testsupport::FullDisk disk(folder.toStdString());
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const Notice notice = answerSaveFailure([&] { control<QCheckBox>(window, "checkBox_15")->click(); });
    EXPECT_TRUE(notice.shown);
    EXPECT_TRUE(notice.content.contains("inputmethod.ini")) << notice.content.toStdString();
    EXPECT_EQ(readBytes(iniPath()), before);
    EXPECT_FALSE(control<QCheckBox>(window, "checkBox_15")->isChecked());
    EXPECT_GE(MessageCapture::count("writing " + iniPath() + " failed"), 1);

    const QList<CellDictMessage> sent = window.cellDictResync().run();
    for (const CellDictMessage& m : sent) EXPECT_NE(m.command, QString("delRes")) << m.id.toStdString();
    EXPECT_EQ(readBytes(dictionary), QByteArray("DICT"));
    EXPECT_EQ(MessageCapture::count("delete local file dict"), 0);
    EXPECT_EQ(readBytes(iniPath()), before);
}

// Removing an installed cloud dictionary on a nearly full disk, with room for
// Qt's lock file or for nothing: the record cannot change, so the dictionary
// stays, in the file, in the table and in its folder, and the message says so.
TEST(prefcenterFullDisk, CloudDictionaryRemovalThatCannotBeSavedKeepsIt) {
    for (const unsigned long room : {0ul, 4096ul}) {
        SCOPED_TRACE(room);
        const QString dictionary = installCloudDictionary();
        const QString folder = QFileInfo(iniPath()).path();
        MainWindow window;
        window.show();
        CustomTable* cells = dictionaryPage(window)->cellTable();
        ASSERT_EQ(cells->rowCount(), 2);
        const QByteArray before = readBytes(iniPath());
        MessageCapture capture;
        testsupport::FullDisk disk(folder.toStdString(), room);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        const Notice notice = answerSaveFailure([&] { dictionaryPage(window)->notify_delete_cell(1); });
        EXPECT_TRUE(notice.shown);
        EXPECT_TRUE(notice.content.contains("inputmethod.ini")) << notice.content.toStdString();
        EXPECT_EQ(readBytes(iniPath()), before);
        EXPECT_EQ(cells->rowCount(), 2);
        EXPECT_EQ(cells->cellText(1, 0), QString("9001"));
        EXPECT_EQ(readBytes(dictionary), QByteArray("DICT"));
        EXPECT_EQ(MessageCapture::count("delete local file dict"), 0);
    }
}

namespace {

struct NearlyFullCase {
    const char* name;
    std::function<void(MainWindow&)> change;
    // The keys the change, once saved, leaves different.
    std::function<void(QMap<QString, QString>*)> saved;
};

void PrintTo(const NearlyFullCase& c, std::ostream* os) { *os << c.name; }

class prefcenterNearlyFullDisk : public testing::TestWithParam<NearlyFullCase> {};

const NearlyFullCase kNearlyFull[] = {
    {"CheckBox", [](MainWindow& w) { control<QCheckBox>(w, "checkBox_15")->click(); },
     [](QMap<QString, QString>* ini) { (*ini)["common/oneself_mode"] = "1"; }},
    {"ComboBox", [](MainWindow& w) { control<QComboBox>(w, "comboBox_2")->setCurrentText("7"); },
     [](QMap<QString, QString>* ini) { (*ini)["common/preliminary_word_num"] = "7"; }},
    {"CloudDictionaryRemoved", [](MainWindow& w) { dictionaryPage(w)->notify_delete_cell(1); },
     [](QMap<QString, QString>* ini) { ini->remove("celldict_set/9001"); }},
};

}  // namespace

// A save with no page, one or two pages left: it is written whole, or the
// file stays byte for byte and the message says so; either way the cloud
// dictionaries compared afterwards are the ones the file lists, and only a
// removal that was saved deletes one.
TEST_P(prefcenterNearlyFullDisk, SavedWholeOrKeptAndSaid) {
    const NearlyFullCase& c = GetParam();
    for (const unsigned long room : {0ul, 4096ul, 8192ul}) {
        SCOPED_TRACE(room);
        const QString dictionary = installCloudDictionary();
        const QString folder = QFileInfo(iniPath()).path();
        MainWindow window;
        window.show();
        const QByteArray before = readBytes(iniPath());
        QMap<QString, QString> expected = readIni();
        ASSERT_TRUE(expected.contains("celldict_set/9001"));
        c.saved(&expected);
        MessageCapture capture;
        QList<CellDictMessage> sent;
        bool written = false;
        {
            testsupport::FullDisk disk(folder.toStdString(), room);
            if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
            const Notice notice = answerSaveFailure([&] { c.change(window); }, 0);
            written = readBytes(iniPath()) != before;
            EXPECT_NE(notice.shown, written);
            if (written) {
                EXPECT_EQ(readIni(), expected);
            } else {
                EXPECT_TRUE(notice.content.contains("inputmethod.ini")) << notice.content.toStdString();
                EXPECT_GE(MessageCapture::count("inputmethod.ini"), 1);
            }
            sent = window.cellDictResync().run();
        }
        const bool removed = written && !expected.contains("celldict_set/9001");
        for (const CellDictMessage& m : sent)
            EXPECT_NE(m.command == "delRes", !removed) << m.id.toStdString();
        // (A file removed on the full disk comes back with its end: only the
        // log tells a saved removal's deletion.)
        if (!removed) EXPECT_EQ(readBytes(dictionary), QByteArray("DICT"));
        EXPECT_EQ(MessageCapture::count("delete local file dict") != 0, removed);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, prefcenterNearlyFullDisk, testing::ValuesIn(kNearlyFull),
                         [](const auto& info) { return std::string(info.param.name); });
