// "usercustom.bin" byte for byte: the mark, UTF-16LE lines without CR, keys
// numbered by line, unparsed lines written back unchanged, and the write that
// never leaves a half file; a change after another file was moved into place
// applies to that file. Every test process has its own home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <ostream>

#include "customtable.h"
#include "dictfile.h"
#include "file_size_limit.h"
#include "gui_test_support.h"

namespace {

QString phrasePath() {
    return QString::fromStdString(guitest::passwordHome()) + "/.config/tavrin/usercustom.bin";
}

QByteArray utf16(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

// The file's bytes for the given text lines (each gets its "\n").
QByteArray fileOf(const QStringList& lines) {
    QByteArray out("\xFF\xFE", 2);
    for (const QString& line : lines) out += utf16(line + "\n");
    return out;
}

void writeFile(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(phrasePath()).path());
    QFile file(phrasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile() {
    QFile file(phrasePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// (first, second, third, fourth) of every entry, joined for a readable failure.
QStringList entries(DictFile& store) {
    QStringList out;
    for (const UserDict& e : store.getUserDict())
        out << e.first + "|" + e.second + "|" + e.third + "|" + e.fourth;
    return out;
}

class prefcenterPhraseFile : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(QString::fromStdString(guitest::passwordHome()) + "/.config/tavrin");
        QFile::remove(phrasePath());
    }
};

}  // namespace

TEST_F(prefcenterPhraseFile, PathIsUnderThePasswordDatabaseHome) {
    DictFile store;
    EXPECT_EQ(store.path(), phrasePath());
    EXPECT_TRUE(store.getUserDict().isEmpty());
}

TEST_F(prefcenterPhraseFile, FirstAddWritesTheMarkAndOneUtf16Line) {
    DictFile store;
    EXPECT_EQ(store.addUserDict("nh", QString::fromUtf8("你好"), "2"), 1);
    const QByteArray expected(
        "\xFF\xFE"
        "n\0h\0=\0"
        "2\0,\0"
        "\x60\x4F\x7D\x59"
        "\n\0",
        18);
    EXPECT_EQ(readFile().toHex(' '), expected.toHex(' '));
    EXPECT_EQ(entries(store), QStringList{QString::fromUtf8("nh|你好|2|1")});
}

TEST_F(prefcenterPhraseFile, ByteZeroDInsideACharacterIsNoLineEnd) {
    // 不 is U+4E0D: its low byte looks like a carriage return.
    const QString phrase = QString::fromUtf8("不错");
    {
        DictFile store;
        store.addUserDict("bc", phrase, "1");
    }
    const QByteArray bytes = readFile();
    EXPECT_EQ(bytes, fileOf({QString::fromUtf8("bc=1,不错")}));
    EXPECT_TRUE(bytes.contains(QByteArray("\x0D\x4E", 2)));
    EXPECT_EQ(bytes.count(QByteArray("\xFF\xFE", 2)), 1);
    DictFile again;
    EXPECT_EQ(entries(again), QStringList{QString::fromUtf8("bc|不错|1|1")});
}

TEST_F(prefcenterPhraseFile, KeysAreLineNumbersAndDeleteRenumbersOnlyAtTheNextLoad) {
    writeFile(fileOf({QString::fromUtf8("ab=1,甲"), QString::fromUtf8("cd=3,乙")}));
    DictFile store;
    EXPECT_EQ(entries(store), (QStringList{QString::fromUtf8("ab|甲|1|1"), QString::fromUtf8("cd|乙|3|2")}));
    store.deleteUserDict("1");
    EXPECT_EQ(readFile(), fileOf({QString::fromUtf8("cd=3,乙")}));
    EXPECT_EQ(entries(store), QStringList{QString::fromUtf8("cd|乙|3|2")});
    store.refresh();
    EXPECT_EQ(entries(store), QStringList{QString::fromUtf8("cd|乙|3|1")});
    store.deleteUserDict("1");
    EXPECT_EQ(readFile(), QByteArray("\xFF\xFE", 2));
    EXPECT_TRUE(store.getUserDict().isEmpty());
}

TEST_F(prefcenterPhraseFile, AddAfterThreeLinesTakesKeyFourAndUpdateKeepsTheKey) {
    writeFile(fileOf({"a=1,x", "b=2,y", "c=3,z"}));
    DictFile store;
    EXPECT_EQ(store.addUserDict("d", "w", "4"), 4);
    store.updateUserDict("bb", "yy", "12", "2");
    EXPECT_EQ(readFile(), fileOf({"a=1,x", "bb=12,yy", "c=3,z", "d=4,w"}));
    EXPECT_EQ(entries(store), (QStringList{"a|x|1|1", "bb|yy|12|2", "c|z|3|3", "d|w|4|4"}));
}

TEST_F(prefcenterPhraseFile, UnknownKeyRewritesTheSameContent) {
    const QByteArray before = fileOf({"a=1,x", "b=2,y"});
    writeFile(before);
    DictFile store;
    store.deleteUserDict("9");
    EXPECT_EQ(readFile(), before);
    store.updateUserDict("q", "q", "1", "9");
    EXPECT_EQ(readFile(), before);
}

TEST_F(prefcenterPhraseFile, UnparsedLinesAreKeptAsTheyStood) {
    // Two "=", three ",", no separator at all, an empty line, CRLF.
    const QStringList lines{"a=b=1,x", "ab=1,x,y", "plain", "", "ok=2,fine", "cr=3,end\r"};
    const QByteArray before = fileOf(lines);
    writeFile(before);
    DictFile store;
    EXPECT_EQ(entries(store), (QStringList{"|||1", "ab|||2", "|||3", "|||4", "ok|fine|2|5", "cr|end|3|6"}));
    store.deleteUserDict("5");
    EXPECT_EQ(readFile(), fileOf({"a=b=1,x", "ab=1,x,y", "plain", "", "cr=3,end"}));
    // An unparsed entry that the user replaces is written as the new line.
    store.updateUserDict("pl", "ain", "1", "3");
    EXPECT_EQ(readFile(), fileOf({"a=b=1,x", "ab=1,x,y", "pl=1,ain", "", "cr=3,end"}));
}

struct ParseCase {
    const char* name;
    QByteArray bytes;
    QStringList entries;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class prefcenterPhraseParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(prefcenterPhraseParse, Entries) {
    QStringList got;
    for (const prefcenter::PhraseLine& line : prefcenter::parsePhraseFile(GetParam().bytes)) {
        const UserDict& e = line.entry;
        got << e.first + "|" + e.second + "|" + e.third + "|" + e.fourth;
    }
    EXPECT_EQ(got, GetParam().entries);
}

const ParseCase kParseCases[] = {
    {"Empty", QByteArray(), {}},
    {"MarkOnly", QByteArray("\xFF\xFE", 2), {}},
    {"LastLineWithoutNewline", QByteArray("\xFF\xFE") + utf16("a=1,x\nb=2,y"), {"a|x|1|1", "b|y|2|2"}},
    {"NoMarkStillUtf16", utf16("a=1,x\n"), {"a|x|1|1"}},
    {"OddLengthDropsTheLastByte", QByteArray("\xFF\xFE") + utf16("a=1,x\n") + "z", {"a|x|1|1"}},
    {"EmptyPartsCount", QByteArray("\xFF\xFE") + utf16("=,\n"), {"|||1"}},
};

INSTANTIATE_TEST_SUITE_P(prefcenterFiles, prefcenterPhraseParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct FailedSaveCase {
    const char* name;
    std::function<void(DictFile&)> change;
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class prefcenterPhraseFileFull : public prefcenterPhraseFile,
                                 public ::testing::WithParamInterface<FailedSaveCase> {};

}  // namespace

// A change that cannot be written leaves the file whole, and the list goes
// back to what the file holds: the table then shows the disk and the user is
// told which file and why.
TEST_P(prefcenterPhraseFileFull, LeavesTheFileAndTheListAsTheDiskHoldsThem) {
    writeFile(fileOf({"a=1,x", "b=2,y"}));
    DictFile store;
    {
        testsupport::FileSizeLimit full;
        GetParam().change(store);
    }
    EXPECT_EQ(readFile(), fileOf({"a=1,x", "b=2,y"}));
    EXPECT_EQ(entries(store), (QStringList{"a|x|1|1", "b|y|2|2"}));
    EXPECT_TRUE(store.takeReloaded());
    const FileFolderCommon::SaveFailure failure = store.takeSaveFailure();
    EXPECT_EQ(failure.file, phrasePath());
    EXPECT_FALSE(failure.reason.isEmpty());
    EXPECT_TRUE(store.takeSaveFailure().file.isEmpty());
    // With room again the next change is written, and only that one.
    store.addUserDict("c", "z", "3");
    EXPECT_EQ(readFile(), fileOf({"a=1,x", "b=2,y", "c=3,z"}));
    EXPECT_TRUE(store.takeSaveFailure().file.isEmpty());
}

const FailedSaveCase kFailedSaveCases[] = {
    {"Add", [](DictFile& s) { s.addUserDict("n", "m", "1"); }},
    {"Update", [](DictFile& s) { s.updateUserDict("q", "r", "4", "2"); }},
    {"Delete", [](DictFile& s) { s.deleteUserDict("1"); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, prefcenterPhraseFileFull, ::testing::ValuesIn(kFailedSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(prefcenterPhraseFile, UnchangedFileIsNotReadAgain) {
    writeFile(fileOf({"a=1,x", "b=2,y"}));
    DictFile store;
    store.deleteUserDict("1");
    // Keys stay as they were while the file is what the store wrote.
    EXPECT_FALSE(store.refreshIfChanged());
    EXPECT_EQ(entries(store), (QStringList{"b|y|2|2"}));
    writeFile(fileOf({"c=3,z"}));
    EXPECT_TRUE(store.refreshIfChanged());
    EXPECT_EQ(entries(store), (QStringList{"c|z|3|1"}));
}

TEST_F(prefcenterPhraseFile, SavingLeavesNoTemporaryFileBeside) {
    DictFile store;
    store.addUserDict("a", "x", "1");
    store.addUserDict("b", "y", "2");
    const QStringList names = QDir(QFileInfo(phrasePath()).path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names, QStringList{"usercustom.bin"});
}

namespace {

// A logout moving the user's own file back over the account's copy, as the
// file swap does it: another file renamed into place.
void replaceByRename(const QByteArray& bytes) {
    const QString other = phrasePath() + ".moved-in";
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(rename(QFile::encodeName(other).constData(), QFile::encodeName(phrasePath()).constData()), 0);
}

struct ReplacedCase {
    const char* name;
    std::function<void(DictFile&)> change;
    QStringList after;  // the file's lines afterwards
};

void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }

class prefcenterPhraseFileReplaced : public ::testing::TestWithParam<ReplacedCase> {
protected:
    void SetUp() override { QDir().mkpath(QFileInfo(phrasePath()).path()); }
};

// Read: "acc=1,账号" (key 1), "b=2,共有" (key 2). Moved in: the same "b" line
// first, then the user's own; key 2 there would name the user's line.
const QStringList kMovedIn{QString::fromUtf8("b=2,共有"), QString::fromUtf8("my=1,我的")};

const ReplacedCase kReplacedCases[] = {
    {"addGoesToTheNewFile", [](DictFile& s) { s.addUserDict("n", QString::fromUtf8("新"), "3"); },
     kMovedIn + QStringList{QString::fromUtf8("n=3,新")}},
    {"deleteFindsTheLineByItsText", [](DictFile& s) { s.deleteUserDict("2"); },
     QStringList{QString::fromUtf8("my=1,我的")}},
    {"deleteOfALineTheNewFileLacks", [](DictFile& s) { s.deleteUserDict("1"); }, kMovedIn},
    {"updateFindsTheLineByItsText",
     [](DictFile& s) { s.updateUserDict("bb", QString::fromUtf8("改过"), "4", "2"); },
     QStringList{QString::fromUtf8("bb=4,改过"), QString::fromUtf8("my=1,我的")}},
    {"updateOfALineTheNewFileLacks",
     [](DictFile& s) { s.updateUserDict("acc", QString::fromUtf8("改过"), "1", "1"); }, kMovedIn},
};

}  // namespace

// A list read before a login, logout or restore moved another file into place
// is never written over that file: the change applies to the file as it is now.
TEST_P(prefcenterPhraseFileReplaced, ChangeAppliesToTheFileMovedIn) {
    writeFile(fileOf({QString::fromUtf8("acc=1,账号"), QString::fromUtf8("b=2,共有")}));
    DictFile store;
    replaceByRename(fileOf(kMovedIn));
    GetParam().change(store);
    EXPECT_EQ(readFile(), fileOf(GetParam().after));
    EXPECT_TRUE(store.takeReloaded());
    EXPECT_FALSE(store.takeReloaded());
    // The store now holds what it wrote: a further change reads nothing again.
    store.addUserDict("z", "z", "9");
    EXPECT_FALSE(store.takeReloaded());
    EXPECT_EQ(readFile(), fileOf(GetParam().after + QStringList{"z=9,z"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, prefcenterPhraseFileReplaced, ::testing::ValuesIn(kReplacedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table shows the file read anew, not its old rows, once a change found it replaced.
TEST_F(prefcenterPhraseFile, TableShowsTheFileMovedInAfterAChange) {
    writeFile(fileOf({QString::fromUtf8("acc=1,账号"), QString::fromUtf8("b=2,共有")}));
    CustomTable table;
    table.setTableType(0);
    table.addTableTitle({"", "", "", "", "", ""});
    ASSERT_EQ(table.rowCount(), 3);
    replaceByRename(fileOf(kMovedIn));
    table.removeRowContent(2);  // "b", second row of the old file
    ASSERT_EQ(table.rowCount(), 2);
    QVector<QString> row;
    table.getRowContent(1, row);
    EXPECT_EQ(row, (QVector<QString>{"my", QString::fromUtf8("我的"), "1"}));
    EXPECT_EQ(readFile(), fileOf({QString::fromUtf8("my=1,我的")}));
}
