// The store of the recently used row, in a folder given by the test (the
// password database's home is never touched here).
#include "usesymbolconf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include "file_size_limit.h"
#include "full_disk.h"
#include "test_support.h"

namespace {

QString storedRow(const std::string& home) {
    UseSymbolConf reader(home);
    reader.initalizeConf();
    return reader.loadUseSymbolsConf();
}

QString roundTrip(const std::string& home, const QString& value) {
    {
        UseSymbolConf writer(home);
        writer.initalizeConf();
        writer.saveUseSymbolsConf(value);
    }
    return storedRow(home);
}

TEST(symbolpadStore, KeepsTheRowInUsersymbolBin) {
    testsupport::TempDir home;
    UseSymbolConf conf(home.path());
    conf.initalizeConf();
    EXPECT_EQ(home.path() + "/.config/tavrin/usersymbol.bin", conf.confPath());
    EXPECT_EQ(QString(), conf.loadUseSymbolsConf());  // no file yet
    conf.saveUseSymbolsConf(QString::fromUtf8("① & ＆"));
    // Written at once, as UTF-8 text, with the folder created on the way.
    const std::string text = testsupport::readFile(conf.confPath());
    EXPECT_NE(std::string::npos, text.find("[usesymbol]")) << text;
    EXPECT_NE(std::string::npos, text.find("symbols=① & ＆")) << text;
}

TEST(symbolpadStore, ValuesComeBackAsWritten) {
    const char* values[] = {"", "①", "& , ; = \" \\ # [ ] % ' `", "…… ㏒ ㊣ 龘", "a=b;c"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        testsupport::TempDir home;
        EXPECT_EQ(QString::fromUtf8(v), roundTrip(home.path(), QString::fromUtf8(v)));
    }
}

TEST(symbolpadStore, MissingKeyOrUnwritableFolderGivesAnEmptyRow) {
    testsupport::TempDir home;
    mkdir((home.path() + "/.config").c_str(), 0700);
    mkdir((home.path() + "/.config/tavrin").c_str(), 0700);
    testsupport::writeFile(home.path() + "/.config/tavrin/usersymbol.bin", "[other]\nsymbols=x\n");
    UseSymbolConf conf(home.path());
    conf.initalizeConf();
    EXPECT_EQ(QString(), conf.loadUseSymbolsConf());

    // ".config" is a file: nothing can be written, and nothing breaks.
    testsupport::TempDir blocked;
    testsupport::writeFile(blocked.path() + "/.config", "not a folder");
    UseSymbolConf failing(blocked.path());
    failing.initalizeConf();
    failing.saveUseSymbolsConf(QString::fromUtf8("①"));
    EXPECT_FALSE(testsupport::fileExists(blocked.path() + "/.config/tavrin/usersymbol.bin"));
}

// A line Qt cannot parse (a crash, a hand edit) hides none of the lines it can,
// and the next save keeps the original beside the file before Qt's rewrite.
TEST(symbolpadStore, ABadLineKeepsTheRowAndTheOriginal) {
    const struct {
        const char* name;
        const char* file;
        const char* row;  // as read
    } cases[] = {
        {"bad line after", "[usesymbol]\nsymbols=①②③★☆\n[broken section\n", "①②③★☆"},
        {"bad line before", "[broken section\n[usesymbol]\nsymbols=①②③★☆\n", "①②③★☆"},
        // The key now stands in the bad section: nothing to read, the copy holds it.
        {"bad line inside", "[usesymbol]\n[broken section\nsymbols=①②③★☆\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir home;
        const std::string folder = home.path() + "/.config/tavrin";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        testsupport::writeFile(folder + "/usersymbol.bin", c.file);
        UseSymbolConf conf(home.path());
        conf.initalizeConf();
        EXPECT_EQ(QString::fromUtf8(c.row), conf.loadUseSymbolsConf());
        conf.saveUseSymbolsConf(conf.loadUseSymbolsConf());

        const QStringList copies =
            QDir(QString::fromStdString(folder)).entryList({"usersymbol.bin.unreadable-*"}, QDir::Files);
        ASSERT_EQ(1, copies.size());
        EXPECT_EQ(c.file, testsupport::readFile(folder + "/" + copies[0].toStdString()));
        EXPECT_EQ(QString::fromUtf8(c.row), roundTrip(home.path(), conf.loadUseSymbolsConf()));
        // The rewritten file reads cleanly: a second save copies nothing more.
        conf.saveUseSymbolsConf(QString::fromUtf8("①"));
        EXPECT_EQ(1, QDir(QString::fromStdString(folder)).entryList({"usersymbol.bin.unreadable-*"}).size());
    }
}

// A row that cannot be written (a full disk, a folder that is not one): the
// store says why, goes on reading what the file holds, never writes the failed
// row later, and the next save goes through once there is room.
TEST(symbolpadStore, AFailedSaveKeepsTheFilesRowAndSaysWhy) {
    const struct {
        const char* name;
        const char* stored;  // the file's row before; nullptr: no file
        bool folderBlocked;  // ".config" is a file instead of the full disk
    } cases[] = {
        {"disk full over a stored row", "① ②", false},
        {"disk full before the first save", nullptr, false},
        {"folder is a file", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir home;
        const std::string path = home.path() + "/.config/tavrin/usersymbol.bin";
        if (c.stored) roundTrip(home.path(), QString::fromUtf8(c.stored));
        if (c.folderBlocked) testsupport::writeFile(home.path() + "/.config", "not a folder");
        const bool existed = testsupport::fileExists(path);
        const std::string before = existed ? testsupport::readFile(path) : std::string();
        const QString kept = QString::fromUtf8(c.stored ? c.stored : "");
        UseSymbolConf conf(home.path());
        conf.initalizeConf();
        {
            testsupport::FileSizeLimit full;
            conf.saveUseSymbolsConf(QString::fromUtf8("③"));
            EXPECT_FALSE(conf.takeSaveFailure().isEmpty());
            EXPECT_TRUE(conf.takeSaveFailure().isEmpty());  // taken
            EXPECT_EQ(kept, conf.loadUseSymbolsConf());
        }
        // With room again nothing of the failed row reaches the file. (A second
        // settings object on the file would flush the first one's pending
        // changes, so the bytes are looked at first.)
        EXPECT_EQ(kept, conf.loadUseSymbolsConf());
        if (existed) EXPECT_EQ(before, testsupport::readFile(path));
        if (testsupport::fileExists(path))
            EXPECT_EQ(std::string::npos, testsupport::readFile(path).find("③"));
        EXPECT_EQ(kept, storedRow(home.path()));
        if (c.folderBlocked) continue;
        // And the next save goes through.
        conf.saveUseSymbolsConf(QString::fromUtf8("④"));
        EXPECT_TRUE(conf.takeSaveFailure().isEmpty());
        EXPECT_EQ(QString::fromUtf8("④"), storedRow(home.path()));
    }
}

// On a nearly full disk Qt's lock file may still fit where its copy of the
// file does not, and Qt then renames the cut copy over the file. However full
// the disk, the file keeps its bytes, through the save and the store's end,
// the save says so, and the row read is the file's.
TEST(symbolpadStore, AFullDiskLeavesTheFileAsItWas) {
    const struct {
        const char* name;
        unsigned long room;  // bytes free when the save starts
    } cases[] = {
        {"no room at all", 0},
        {"room for the lock only", 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir home;
        const std::string folder = home.path() + "/.config/tavrin";
        const std::string path = folder + "/usersymbol.bin";
        roundTrip(home.path(), QString::fromUtf8("① ②"));
        const std::string before = testsupport::readFile(path);
        {
            testsupport::FullDisk disk(folder, c.room);
            if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
            {
                UseSymbolConf conf(home.path());
                conf.initalizeConf();
                conf.saveUseSymbolsConf(QString::fromUtf8("③ ① ②"));
                EXPECT_FALSE(conf.takeSaveFailure().isEmpty());
                EXPECT_EQ(QString::fromUtf8("① ②"), conf.loadUseSymbolsConf());
                EXPECT_EQ(before, testsupport::readFile(path));
            }
            EXPECT_EQ(before, testsupport::readFile(path));
            EXPECT_EQ(QStringList(), QDir(QString::fromStdString(folder))
                                         .entryList(QDir::Files | QDir::Hidden)
                                         .filter("usersymbol.bin."));
        }
        EXPECT_EQ(before, testsupport::readFile(path));
        EXPECT_EQ(QString::fromUtf8("④"), roundTrip(home.path(), QString::fromUtf8("④")));
    }
}

}  // namespace
