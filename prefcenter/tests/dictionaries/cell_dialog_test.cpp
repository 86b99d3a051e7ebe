// The cloud dictionary browser against the fake online service, with the real
// IPC client of this process talking to the real panel IPC server started here:
// the catalogue and regions with their marks, an install step by step, archives
// and ids that must be refused, removal on the dictionary page, downloads that
// go on when the browser closes or goes, and the program's end cancelling them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "appconfiguration.h"
#include "celldictdialog.h"
#include "celldictresync.h"
#include "celldownloads.h"
#include "celltable.h"
#include "customtable.h"
#include "dictionarypage.h"
#include "fake_nimbo.h"
#include "gui_test_support.h"
#include "imegrpcclientmgr.h"
#include "imegrpcservermgri.h"
#include "kestime_test_paths.h"
#include "mainwindow.h"
#include "navigation.h"
#include "onlinecalls.h"
#include "recording_dispatcher.h"
#include "silent_service.h"
#include "startup.h"
#include "test_support.h"
// Last: its system header defines a name the IPC queue headers use.
#include "full_disk.h"

namespace {

const char kTypeable[] = "塔文秘词\tta wen mi ci\t1000000\n";

QString tavrin() { return QString::fromStdString(guitest::passwordHome()) + "/.config/tavrin"; }
QString folder() { return tavrin() + "/celldcits"; }

ipctest::RecordingDispatcher* dispatcher() {
    static auto* recording = new ipctest::RecordingDispatcher(false);  // lives as long as the server
    return recording;
}

// One panel IPC server for the process, like the module's.
class IpcServer : public ::testing::Environment {
public:
    void SetUp() override {
        auto* server = GrpcServer::GetImeGrpcServerMgrI();
        server->setNotify(dispatcher());
        server->setServerFlag("kestime");
        ASSERT_EQ(0, server->initalize());
    }
    void TearDown() override {
        ImeGrpcClientMgr::instance()->shutdown();
        GrpcServer::GetImeGrpcServerMgrI()->destroy();
    }
};
const auto* const kIpcServer = ::testing::AddGlobalTestEnvironment(new IpcServer);

bool waitUntil(const std::function<bool()>& ready, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The lists asked for have arrived.
bool settled(const CellDictDialog& dialog) {
    return waitUntil([&] { return !dialog.loading(); });
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

QVariant groupValue(const QString& id) {
    QSettings settings(tavrin() + "/inputmethod.ini", QSettings::IniFormat);
    return settings.value("celldict_set/" + id);
}

QStringList filesUnder(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(root.size() + 1);
    out.sort();
    return out;
}

QStringList rowTexts(const QTableWidget* table, int row) {
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* cell = table->item(row, c);
        out << (cell ? cell->text() : QString("<none>"));
    }
    return out;
}

int rowOf(const QTableWidget* table, const QString& id) {
    for (int r = 1; r < table->rowCount(); ++r) {
        if (table->item(r, 3) && table->item(r, 3)->text() == id) return r;
    }
    return -1;
}

class prefcenterCellDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The server's port file stays.
        QFile::remove(tavrin() + "/inputmethod.ini");
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(fake_.start()) << fake_.error();
        host_ = std::make_unique<testsupport::ScopedEnv>("NIMBO_RESOURCE_HOST", fake_.httpsHost().c_str());
        ca_ = std::make_unique<testsupport::ScopedEnv>("NIMBO_CA_FILE", fake_.certFile().c_str());
        seen_ = dispatcher()->received().size();
    }
    void TearDown() override {
        dispatcher()->onRecorded = nullptr;
        EXPECT_EQ(fake_.violations().size(), 0u) << fake_.violations().toStyledString();
    }

    // The messages that arrived since the test began.
    std::vector<ipctest::Received> messages() {
        std::vector<ipctest::Received> all = dispatcher()->received();
        return std::vector<ipctest::Received>(all.begin() + static_cast<long>(seen_), all.end());
    }
    bool waitForMessages(size_t count) { return dispatcher()->waitFor(seen_ + count); }

    // Clicks "下载" of the dictionary and returns the texts its action cell showed
    // until one of the final ones.
    QStringList install(CellDictDialog& dialog, const QString& id) {
        CellTable* table = dialog.table();
        const int row = rowOf(table, id);
        EXPECT_GT(row, 0) << id.toStdString();
        if (row <= 0) return {};
        QStringList shown;
        QString last = table->item(row, 2)->text();
        auto connection = QObject::connect(table, &QTableWidget::itemChanged, [&](QTableWidgetItem* item) {
            if (item->row() == row && item->column() == 2 && item->text() != last) {
                last = item->text();
                shown << last;
            }
        });
        table->eventHandle(table->item(row, 2));
        const QStringList finals{"已安装", "安装失败", "下载失败"};
        EXPECT_TRUE(waitUntil([&] { return !shown.isEmpty() && finals.contains(shown.last()); }))
            << shown.join(" ").toStdString();
        // The worker has ended once its last report is handled.
        EXPECT_TRUE(waitUntil([&] { return dialog.runningDownloads() == 0; }));
        QObject::disconnect(connection);
        return shown;
    }

    FakeNimbo fake_;
    std::unique_ptr<testsupport::ScopedEnv> host_;
    std::unique_ptr<testsupport::ScopedEnv> ca_;
    size_t seen_ = 0;
};

TEST_F(prefcenterCellDialog, CatalogueAndRegionsWithInstalledMarks) {
    CellDictDialog dialog;
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(dialog.minimumSize(), QSize(450, 420));
    EXPECT_EQ(dialog.maximumSize(), QSize(450, 420));
    EXPECT_EQ(dialog.contentsMargins(), QMargins(0, 2, 0, 400));
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_EQ(dialog.folderPath(), folder() + "/");
    EXPECT_EQ(dialog.table()->geometry(), QRect(20, 90, 411, 311));
    EXPECT_EQ(dialog.findChild<QWidget*>("label_3")->geometry(), QRect(20, 20, 121, 16));
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(dialog.table()->columnWidth(c), (QVector<int>{210, 100, 100, 0, 0}[c]));
    auto* categories = dialog.findChild<QComboBox*>("comboBox");
    auto* regions = dialog.findChild<QComboBox*>("comboBox_2");
    ASSERT_TRUE(categories && regions);
    ASSERT_EQ(categories->count(), 12);
    EXPECT_EQ(categories->itemText(0), "推荐");
    EXPECT_EQ(categories->itemText(11), "艺术曲艺");
    EXPECT_EQ(categories->geometry(), QRect(90, 52, 111, 32));
    EXPECT_EQ(regions->geometry(), QRect(220, 52, 121, 32));
    ASSERT_EQ(regions->count(), 2);
    EXPECT_EQ(regions->itemText(0), "北京");
    EXPECT_EQ(regions->itemData(1).toString(), "1002");
    EXPECT_TRUE(regions->isHidden());

    QVector<UserDict> installed{{"9001", "塔文测试词库", "1", "1"}, {"567", "网络游戏", "1200", "2"}};
    dialog.setValue(installed);
    ASSERT_TRUE(settled(dialog));
    CellTable* table = dialog.table();
    EXPECT_EQ(rowTexts(table, 0), (QStringList{"词库名称", "词条数", "操作", "0", "0"}));
    ASSERT_EQ(table->rowCount(), 6);
    EXPECT_EQ(rowTexts(table, 1).mid(0, 4), (QStringList{"塔文测试词库", "1", "已安装", "9001"}));
    EXPECT_EQ(rowTexts(table, 2).mid(0, 4), (QStringList{"超大词库,含逗号", "2", "下载", "9002"}));
    EXPECT_EQ(rowTexts(table, 4).mid(0, 4), (QStringList{"路径词库", "4", "下载", "../x"}));
    EXPECT_EQ(rowTexts(table, 5).mid(0, 4), (QStringList{"网络游戏", "1200", "已安装", "567"}));
    EXPECT_TRUE(table->item(2, 4)->text().endsWith("/dict/9002.zip"));
    EXPECT_EQ(table->item(1, 2)->foreground().color().name(), "#aaaaaa");
    EXPECT_EQ(table->item(2, 2)->foreground().color().name(), "#1987f6");
    EXPECT_EQ(table->item(2, 0)->foreground().color().name(), "#666666");

    // Only a "下载" cell starts a download.
    QSignalSpy clicks(table, &CellTable::downloadClicked);
    for (const auto& cell : {std::make_pair(0, 2), {1, 2}, {2, 0}, {2, 1}, {2, 3}}) {
        table->eventHandle(table->item(cell.first, cell.second));
    }
    EXPECT_EQ(clicks.size(), 0);

    categories->setCurrentIndex(1);
    ASSERT_TRUE(settled(dialog));
    EXPECT_FALSE(regions->isHidden());
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(1, 0)->text(), "北京地名");
    regions->setCurrentIndex(1);
    ASSERT_TRUE(settled(dialog));
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), "上海地名");
    categories->setCurrentIndex(5);
    ASSERT_TRUE(settled(dialog));
    EXPECT_TRUE(regions->isHidden());
    EXPECT_EQ(regions->currentIndex(), 0);
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(rowTexts(table, 1).mid(0, 4), (QStringList{"网络游戏", "1200", "已安装", "567"}));
    EXPECT_EQ(table->item(2, 2)->text(), "下载");
    EXPECT_EQ(dialog.categoryIndex(), 5);

    dialog.setValue(installed);
    EXPECT_EQ(categories->currentIndex(), 0);
    EXPECT_TRUE(regions->isHidden());
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(table->rowCount(), 6);
}

TEST_F(prefcenterCellDialog, InstallShowsItsStepsWritesTheFileAndTellsTheModule) {
    CellDictDialog dialog;
    QVector<UserDict> none;
    dialog.setValue(none);
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(install(dialog, "9001"), (QStringList{"正在下载...", "下载完成", "正在安装", "已安装"}));
    EXPECT_EQ(readText(folder() + "/9001.bin"), QString::fromUtf8(kTypeable));
    EXPECT_EQ(filesUnder(folder()), QStringList{"9001.bin"});
    EXPECT_EQ(groupValue("9001").toString(), "1,塔文测试词库");
    ASSERT_EQ(dialog.installedList().size(), 1);
    EXPECT_EQ(dialog.installedList()[0].first, "9001");

    ASSERT_TRUE(waitForMessages(1));
    const auto got = messages();
    ASSERT_EQ(got.size(), 1u);
    const ImeParamsBody& body = got[0].body;
    EXPECT_EQ(got[0].slot, ipctest::kSlotNotify);
    EXPECT_EQ(body.clientname, "SpecificThesaurus");
    EXPECT_EQ(body.command, "addRes");
    EXPECT_TRUE(body.params.empty());
    EXPECT_EQ(body.data, (folder() + "/9001.bin").toStdString());
    EXPECT_FALSE(body.response);
    EXPECT_EQ(body.errcode, 0);
    EXPECT_TRUE(body.errstr.empty());

    // Shown anew, the list marks it installed.
    dialog.findChild<QComboBox*>("comboBox")->setCurrentIndex(2);
    dialog.findChild<QComboBox*>("comboBox")->setCurrentIndex(0);
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(dialog.table()->item(rowOf(dialog.table(), "9001"), 2)->text(), "已安装");
}

// Room for the dictionary's file but not for the record in the settings file
// (only Qt's lock file still fits): the install fails as the browser shows
// failures, the settings file keeps its bytes, no file is left unlisted and
// the module is not told.
TEST_F(prefcenterCellDialog, AnInstallTheRecordCannotTakeFailsAndLeavesNoFile) {
    CellDictDialog dialog;
    QVector<UserDict> none;
    dialog.setValue(none);
    ASSERT_TRUE(settled(dialog));
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    AppConfiguration{};  // the settings with their defaults
    const QString ini = tavrin() + "/inputmethod.ini";
    const QByteArray before = bytes(ini);
    ASSERT_FALSE(before.isEmpty());
    {
        testsupport::FullDisk disk(tavrin().toStdString(), 8192);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        EXPECT_EQ(install(dialog, "9001"), (QStringList{"正在下载...", "下载完成", "正在安装", "安装失败"}));
        EXPECT_EQ(bytes(ini), before);
        EXPECT_EQ(filesUnder(folder()), QStringList());
    }
    EXPECT_FALSE(groupValue("9001").isValid());
    QCoreApplication::processEvents();
    EXPECT_EQ(messages().size(), 0u);
}

TEST_F(prefcenterCellDialog, AReportReachesItsRowOnlyWhileTheRowShowsItsDictionary) {
    CellDictDialog dialog;
    QVector<UserDict> none;
    dialog.setValue(none);
    ASSERT_TRUE(settled(dialog));
    auto* regions = dialog.findChild<QComboBox*>("comboBox_2");
    dialog.findChild<QComboBox*>("comboBox")->setCurrentIndex(1);
    ASSERT_TRUE(settled(dialog));
    CellTable* table = dialog.table();
    ASSERT_EQ(rowOf(table, "701"), 1);
    table->eventHandle(table->item(1, 2));
    EXPECT_EQ(table->item(1, 2)->text(), "正在下载...");
    // Same category, another region: row 1 is another dictionary now.
    regions->setCurrentIndex(1);
    ASSERT_TRUE(settled(dialog));
    ASSERT_EQ(rowOf(table, "801"), 1);
    ASSERT_TRUE(waitUntil([&] { return dialog.runningDownloads() == 0; }));
    QApplication::processEvents();
    EXPECT_EQ(table->item(1, 2)->text(), "下载");
    // The install is recorded all the same, and shows once its region is back.
    EXPECT_EQ(groupValue("701").toString(), "4000,北京地名");
    regions->setCurrentIndex(0);
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(table->item(rowOf(table, "701"), 2)->text(), "已安装");
}

TEST_F(prefcenterCellDialog, RefusedIdsAndArchivesWriteAndSendNothing) {
    CellDictDialog dialog;
    QVector<UserDict> none;
    dialog.setValue(none);
    ASSERT_TRUE(settled(dialog));
    struct Case {
        const char* id;
        QStringList shown;
    } cases[] = {
        // An id that would leave the folder is refused before anything is fetched.
        {"../x", {"正在下载...", "安装失败"}},
        // An entry one byte over the cap, and an archive of two entries.
        {"9002", {"正在下载...", "下载完成", "正在安装", "安装失败"}},
        {"9003", {"正在下载...", "下载完成", "正在安装", "安装失败"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(install(dialog, QString::fromUtf8(c.id)), c.shown) << c.id;
        EXPECT_FALSE(groupValue(QString::fromUtf8(c.id)).isValid()) << c.id;
    }
    EXPECT_EQ(filesUnder(folder()), QStringList());
    EXPECT_FALSE(filesUnder(QString::fromStdString(guitest::passwordHome())).join(" ").contains("escape"));
    EXPECT_TRUE(dialog.installedList().isEmpty());
    const Json::Value requests = fake_.requests();
    for (const Json::Value& r : requests)
        EXPECT_EQ(r["path"].asString().find("/dict/../"), std::string::npos);
    // Nothing was sent: the next message to arrive is this one.
    dialog.notifyServer("marker-1", "delRes", true);
    ASSERT_TRUE(waitForMessages(1));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].body.data, (folder() + "/marker-1.bin").toStdString());
    // An id that is no file name is never sent.
    dialog.notifyServer("../x", "delRes", true);
    dialog.notifyServer("marker-2", "addRes", true);
    ASSERT_TRUE(waitForMessages(2));
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].body.params, (ImeGrpcParam{{"id", "marker-2"}}));
}

TEST_F(prefcenterCellDialog, RemovalOnThePageDeletesTheFileBeforeDelResAndKeepsLaterInstalls) {
    QDir().mkpath(folder());
    testsupport::writeFile((folder() + "/9001.bin").toStdString(), kTypeable);
    {
        AppConfiguration seed;
        QMap<QString, QVariant> entry{{"9001", "1,塔文测试词库"}};
        seed.setCellDicts(entry, true);
    }
    AppConfiguration config;
    DictionaryPage page(&config, nullptr);
    CustomTable* cells = page.cellTable();
    ASSERT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->cellText(1, 1), "塔文测试词库");
    EXPECT_EQ(cells->cellText(1, 2), "1");

    // Installed from the browser after the page's last refresh.
    CellDictDialog* browser = page.cellDictDialog();
    browser->setValue(cells->getUserDict());
    ASSERT_TRUE(settled(*browser));
    EXPECT_EQ(browser->table()->item(rowOf(browser->table(), "9001"), 2)->text(), "已安装");
    EXPECT_EQ(install(*browser, "567").last(), "已安装");
    ASSERT_TRUE(waitForMessages(1));

    // Set on the server's thread once "delRes" arrived: 1 with the file still there, 2 without.
    std::atomic<int> atDelRes{0};
    const QString file = folder() + "/9001.bin";
    dispatcher()->onRecorded = [&atDelRes, file](const ipctest::Received& r) {
        if (r.body.command == "delRes") atDelRes = QFile::exists(file) ? 1 : 2;
    };
    page.notify_delete_cell(1);
    EXPECT_EQ(cells->rowCount(), 1);
    ASSERT_TRUE(waitForMessages(2));
    const ImeParamsBody body = messages()[1].body;
    EXPECT_EQ(body.command, "delRes");
    EXPECT_TRUE(body.params.empty());
    EXPECT_EQ(body.data, (folder() + "/9001.bin").toStdString());
    ASSERT_TRUE(waitUntil([&] { return atDelRes != 0; }));
    EXPECT_EQ(atDelRes, 2);
    EXPECT_FALSE(groupValue("9001").isValid());
    EXPECT_EQ(groupValue("567").toString(), "1200,网络游戏");
    page.refreshTables();
    ASSERT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->cellText(1, 0), "567");
}

// The downloads belong to the program: a browser that goes leaves them
// running, and their installs are recorded and announced all the same.
TEST_F(prefcenterCellDialog, DownloadsOutliveTheBrowser) {
    auto dialog = std::make_unique<CellDictDialog>();
    QVector<UserDict> none;
    dialog->setValue(none);
    ASSERT_TRUE(settled(*dialog));
    CellTable* table = dialog->table();
    table->eventHandle(table->item(rowOf(table, "9001"), 2));
    table->eventHandle(table->item(rowOf(table, "567"), 2));
    EXPECT_EQ(dialog->runningDownloads(), 2);
    dialog.reset();
    ASSERT_TRUE(waitUntil([] { return CellDownloads::process()->running() == 0; }));
    ASSERT_TRUE(waitUntil([] { return groupValue("9001").isValid() && groupValue("567").isValid(); }));
    EXPECT_EQ(readText(folder() + "/9001.bin"), QString::fromUtf8(kTypeable));
    EXPECT_EQ(groupValue("567").toString(), "1200,网络游戏");
    ASSERT_TRUE(waitForMessages(2));
    std::set<std::string> announced;
    for (const auto& r : messages()) {
        EXPECT_EQ(r.body.command, "addRes");
        announced.insert(r.body.data);
    }
    EXPECT_EQ(announced, (std::set<std::string>{(folder() + "/567.bin").toStdString(),
                                                (folder() + "/9001.bin").toStdString()}));
}

// A dictionary coming in over a slow line: the lists of other categories
// arrive meanwhile; the browser closed and opened again shows it still
// running (a click on it starts nothing); it is installed, recorded and
// announced once whole, and the dictionary page lists it at once. (The limits
// are failure bounds.)
TEST_F(prefcenterCellDialog, SlowDownloadGoesOnWhenTheBrowserCloses) {
    testsupport::ScopedEnv minSpeed("NIMBO_DOWNLOAD_MIN_SPEED", "1");
    MainWindow window;
    auto* page = static_cast<DictionaryPage*>(window.page(prefcenter::DictionaryPage));
    CellDictDialog& dialog = *page->cellDictDialog();
    dialog.setValue(page->cellTable()->getUserDict());
    ASSERT_TRUE(settled(dialog));
    ASSERT_TRUE(fake_.paceDictionaries(16, 0.3));  // about 3 s for the archive
    CellTable* table = dialog.table();
    table->eventHandle(table->item(rowOf(table, "9001"), 2));
    ASSERT_TRUE(waitUntil([&] {
        for (const Json::Value& r : fake_.requests())
            if (r["path"].asString() == "/dict/9001.zip") return true;
        return false;
    }));
    dialog.findChild<QComboBox*>("comboBox")->setCurrentIndex(5);
    EXPECT_TRUE(waitUntil([&] { return !dialog.loading(); }, 10000));
    EXPECT_EQ(rowOf(table, "567"), 1);

    dialog.reject();
    QApplication::processEvents();
    EXPECT_EQ(dialog.runningDownloads(), 1);
    dialog.setValue(page->cellTable()->getUserDict());
    ASSERT_TRUE(settled(dialog));
    const int row = rowOf(table, "9001");
    ASSERT_GT(row, 0);
    EXPECT_TRUE((QStringList{"正在下载...", "下载完成", "正在安装"}.contains(table->item(row, 2)->text())))
        << table->item(row, 2)->text().toStdString();
    QSignalSpy clicks(table, &CellTable::downloadClicked);
    table->eventHandle(table->item(row, 2));
    EXPECT_EQ(clicks.size(), 0);
    dialog.reject();

    ASSERT_TRUE(waitUntil([] { return groupValue("9001").isValid(); }, 30000));
    EXPECT_EQ(groupValue("9001").toString(), "1,塔文测试词库");
    EXPECT_EQ(readText(folder() + "/9001.bin"), QString::fromUtf8(kTypeable));
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messages()[0].body.command, "addRes");
    EXPECT_EQ(messages()[0].body.data, (folder() + "/9001.bin").toStdString());
    EXPECT_EQ(table->item(row, 2)->text(), "已安装");
    ASSERT_EQ(page->cellTable()->rowCount(), 2);
    EXPECT_EQ(page->cellTable()->cellText(1, 0), "9001");
    // Opened again, the browser marks it installed.
    dialog.setValue(page->cellTable()->getUserDict());
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(table->item(rowOf(table, "9001"), 2)->text(), "已安装");
}

// The program's end cancels the downloads still running: no file, no record,
// no message, and the end does not wait for the transfer.
TEST_F(prefcenterCellDialog, TheProgramsEndCancelsRunningDownloads) {
    testsupport::ScopedEnv minSpeed("NIMBO_DOWNLOAD_MIN_SPEED", "1");
    ASSERT_TRUE(fake_.paceDictionaries(1, 1.0));  // minutes for the archive
    CellDownloads downloads;
    QSignalSpy steps(&downloads, &CellDownloads::stepReached);
    downloads.start(new UserDict{"9001", "塔文测试词库", "1", "1"},
                    QString::fromStdString("http://" + fake_.httpHost()) + "/dict/9001.zip", 0);
    ASSERT_TRUE(waitUntil([&] {
        for (const Json::Value& r : fake_.requests())
            if (r["path"].asString() == "/dict/9001.zip") return true;
        return false;
    }));
    EXPECT_EQ(downloads.runningText("9001"), "正在下载...");
    QElapsedTimer ending;
    ending.start();
    downloads.finish();
    EXPECT_LT(ending.elapsed(), 10000);
    EXPECT_EQ(downloads.running(), 0);
    EXPECT_TRUE(downloads.runningText("9001").isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(steps.size(), 0);
    EXPECT_EQ(filesUnder(folder()), QStringList());
    EXPECT_FALSE(groupValue("9001").isValid());
    EXPECT_EQ(messages().size(), 0u);
    // Nothing starts after the end.
    downloads.start(new UserDict{"567", "网络游戏", "1200", "1"},
                    QString::fromStdString("http://" + fake_.httpHost()) + "/dict/567.zip", 0);
    EXPECT_EQ(downloads.running(), 0);
}

// The browser is built without waiting for a service that accepts and never
// answers: its lists stay empty meanwhile, and the boxes answer.
TEST(prefcenterCellDialogSilent, BuiltWithoutWaitingForTheService) {
    testsupport::SilentService silent;
    testsupport::ScopedEnv resources("NIMBO_RESOURCE_HOST", silent.host().c_str());
    testsupport::ScopedEnv plain("NIMBO_CA_FILE", nullptr);
    auto dialog = std::make_unique<CellDictDialog>();
    EXPECT_TRUE(dialog->loading());
    EXPECT_EQ(dialog->table()->rowCount(), 1);
    EXPECT_EQ(dialog->findChild<QComboBox*>("comboBox_2")->count(), 0);
    dialog->findChild<QComboBox*>("comboBox")->setCurrentIndex(3);
    EXPECT_EQ(dialog->categoryIndex(), 3);
    EXPECT_TRUE(dialog->loading());
    dialog.reset();
    // The calls still out end once the listener is gone; their answers find nobody.
    silent.close();
    EXPECT_TRUE(waitUntil([] { return OnlineCalls::process()->pending() == 0; }));
}

// After a login, a logout or a restore replaced the settings: the page's list
// before, the group after, "delRes" and "addRes" (by id) in id order.
TEST_F(prefcenterCellDialog, ResyncSendsTheChangedDictionariesByIdInIdOrder) {
    QDir().mkpath(folder());
    testsupport::writeFile((folder() + "/9001.bin").toStdString(), kTypeable);
    {
        AppConfiguration seed;
        QMap<QString, QVariant> entries{{"9001", "1,a"}, {"568", "800,b"}};
        seed.setCellDicts(entries, true);
    }
    MainWindow window;
    {
        // What the account's settings file holds.
        AppConfiguration swapped;
        QMap<QString, QVariant> entries{{"568", "800,b"}, {"701", "4000,c"}, {"10", "1,d"}};
        swapped.setCellDicts(entries, true);
    }
    const QList<CellDictMessage> sent = window.cellDictResync().run();
    const QString commands[] = {"addRes", "addRes", "delRes"};
    const QString ids[] = {"10", "701", "9001"};
    ASSERT_EQ(sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].command, commands[i]) << i;
        EXPECT_EQ(sent[i].id, ids[i]) << i;
    }
    // The client library may reorder messages queued before it connected.
    ASSERT_TRUE(waitForMessages(3));
    std::map<std::string, ImeParamsBody> arrived;
    for (const auto& r : messages()) arrived.emplace(r.body.data, r.body);
    ASSERT_EQ(arrived.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string path = (folder() + "/" + ids[i] + ".bin").toStdString();
        ASSERT_EQ(arrived.count(path), 1u) << path;
        const ImeParamsBody& body = arrived.at(path);
        EXPECT_EQ(QString::fromStdString(body.command), commands[i]) << i;
        const ImeGrpcParam params =
            commands[i] == "addRes" ? ImeGrpcParam{{"id", ids[i].toStdString()}} : ImeGrpcParam{};
        EXPECT_EQ(body.params, params) << i;
    }
    EXPECT_FALSE(QFile::exists(folder() + "/9001.bin"));
    auto* page = static_cast<DictionaryPage*>(window.page(prefcenter::DictionaryPage));
    EXPECT_EQ(page->cellTable()->rowCount(), 4);
}

// A dictionary that comes into the list with its file already here (one a
// logout put back) is loaded from that file: "addRes" without an id, so the
// module needs no download; one without its file is fetched by its id.
TEST_F(prefcenterCellDialog, ResyncLoadsADictionaryWhoseFileIsHereFromIt) {
    QDir().mkpath(folder());
    testsupport::writeFile((folder() + "/9001.bin").toStdString(), kTypeable);
    {
        AppConfiguration seed;
        QMap<QString, QVariant> none;
        seed.setCellDicts(none, true);
    }
    MainWindow window;
    {
        AppConfiguration swapped;
        QMap<QString, QVariant> entries{{"9001", "1,a"}, {"568", "800,b"}};
        swapped.setCellDicts(entries, true);
    }
    const QList<CellDictMessage> sent = window.cellDictResync().run();
    const QList<CellDictMessage> expected{{"568", folder() + "/568.bin", "addRes", true},
                                          {"9001", folder() + "/9001.bin", "addRes", false}};
    EXPECT_EQ(sent, expected);
    ASSERT_TRUE(waitForMessages(2));
    std::map<std::string, ImeGrpcParam> params;
    for (const auto& r : messages()) params.emplace(r.body.data, r.body.params);
    EXPECT_EQ(params[(folder() + "/568.bin").toStdString()], (ImeGrpcParam{{"id", "568"}}));
    EXPECT_TRUE(params.at((folder() + "/9001.bin").toStdString()).empty());
    EXPECT_EQ(readText(folder() + "/9001.bin"), QString::fromUtf8(kTypeable));
}

// A listed dictionary whose file is missing is not shown as installed: the
// page says "文件缺失" in its row, the browser offers it for download, and
// once installed again the row shows its word count.
TEST_F(prefcenterCellDialog, AListedDictionaryWithoutItsFileCanBeInstalledAgain) {
    QDir().mkpath(folder());
    testsupport::writeFile((folder() + "/567.bin").toStdString(), "GAME");
    {
        AppConfiguration seed;
        QMap<QString, QVariant> entries{{"9001", "1,塔文测试词库"}, {"567", "1200,网络游戏"}};
        seed.setCellDicts(entries, true);
    }
    std::unique_ptr<MainWindow> shown(openMainWindow({"prefcenter"}));
    MainWindow& window = *shown;
    window.searchItemClicked(
        QString::fromUtf8(prefcenter::pageEntry(prefcenter::DictionaryPage).searchTitle));
    auto* page = static_cast<DictionaryPage*>(window.page(prefcenter::DictionaryPage));
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    CustomTable* cells = page->cellTable();
    const auto shownRow = [&](int row) {
        QStringList out;
        for (int c : {1, 2, 4}) out << cells->model()->index(row, c).data().toString();
        return out;
    };
    ASSERT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(shownRow(1), (QStringList{"网络游戏", "1200", "删除"}));
    EXPECT_EQ(shownRow(2), (QStringList{"塔文测试词库", "文件缺失", "删除"}));
    EXPECT_EQ(cells->model()->index(2, 2).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(255, 85, 0));
    const QString dir = QString(KESTIME_BINARY_DIR) + "/prefcenter/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(window.grab().save(dir + "/cell-dictionary-missing.png"));

    CellDictDialog* browser = page->cellDictDialog();
    QStringList steps;
    QString offered;
    // The browser runs modally: it is looked at and used from within its loop.
    QTimer::singleShot(0, [&] {
        const int row = settled(*browser) ? rowOf(browser->table(), "9001") : -1;
        if (row > 0) {
            offered = browser->table()->item(row, 2)->text();
            steps = install(*browser, "9001");
        }
        browser->reject();
    });
    window.findChild<QPushButton*>("pushButton_19")->click();
    EXPECT_EQ(offered, QString("下载"));
    EXPECT_EQ(steps.value(steps.size() - 1), QString("已安装"));
    EXPECT_EQ(readText(folder() + "/9001.bin"), QString::fromUtf8(kTypeable));
    ASSERT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(shownRow(2), (QStringList{"塔文测试词库", "1", "删除"}));
}

// Where the session test clicks: "添加分类词库" and the first installed row's
// "删除" in window points with the page scrolled to its end, and the first
// "推荐" row's action cell in the browser's own points.
TEST_F(prefcenterCellDialog, SaveTheBrowserAndItsClickTargets) {
    {
        AppConfiguration seed;
        QMap<QString, QVariant> entry{{"567", "1200,网络游戏"}};
        seed.setCellDicts(entry, true);
    }
    // Opened as the program opens it: frameless, so window points are the real window's.
    std::unique_ptr<MainWindow> shown(openMainWindow({"prefcenter"}));
    MainWindow& window = *shown;
    window.searchItemClicked(
        QString::fromUtf8(prefcenter::pageEntry(prefcenter::DictionaryPage).searchTitle));
    QCoreApplication::processEvents();
    auto* page = static_cast<DictionaryPage*>(window.page(prefcenter::DictionaryPage));
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QRect viewport(page->scrollArea()->viewport()->mapTo(&window, QPoint(0, 0)),
                         page->scrollArea()->viewport()->size());

    const QString dir = QString(KESTIME_BINARY_DIR) + "/prefcenter/screenshots";
    QDir().mkpath(dir);
    QFile targets(dir + "/cell-click-targets.txt");
    ASSERT_TRUE(targets.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&targets);
    auto* add = window.findChild<QPushButton*>("pushButton_19");
    const QPoint addCentre = add->mapTo(&window, add->rect().center());
    EXPECT_TRUE(viewport.contains(addCentre));
    out << "pushButton_19 " << addCentre.x() << " " << addCentre.y() << "\n";
    CustomTable* cells = page->cellTable();
    ASSERT_EQ(cells->rowCount(), 2);
    const QModelIndex deleteCell = cells->model()->index(1, 4);
    const QPoint del = cells->viewport()->mapTo(&window, cells->visualRect(deleteCell).center());
    EXPECT_TRUE(viewport.contains(del));
    EXPECT_EQ(cells->indexAt(cells->viewport()->mapFrom(&window, del)), deleteCell);
    out << "cellDelete " << del.x() << " " << del.y() << "\n";
    EXPECT_TRUE(window.grab().save(dir + "/cell-dictionary-page.png"));

    CellDictDialog* browser = page->cellDictDialog();
    browser->setValue(cells->getUserDict());
    ASSERT_TRUE(settled(*browser));
    browser->show();
    QCoreApplication::processEvents();
    CellTable* table = browser->table();
    const int row = rowOf(table, "9001");
    ASSERT_EQ(row, 1);
    const QPoint action =
        table->viewport()->mapTo(browser, table->visualItemRect(table->item(row, 2)).center());
    out << "cellDownload " << action.x() << " " << action.y() << "\n";
    QWidget* title = browser->findChild<QWidget*>("label_3");
    const QPoint quiet = title->mapTo(browser, title->rect().center());
    out << "browserTitle " << quiet.x() << " " << quiet.y() << "\n";
    EXPECT_TRUE(browser->grab().save(dir + "/cell-browser.png"));
    browser->hide();
}

// No service at all: the browser still opens with its title row and no regions.
TEST(prefcenterCellDialogOffline, TitleRowOnlyAndNoRegions) {
    testsupport::ScopedEnv host("NIMBO_RESOURCE_HOST", "127.0.0.1:1");
    CellDictDialog dialog;
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_EQ(dialog.findChild<QComboBox*>("comboBox_2")->count(), 0);
    dialog.findChild<QComboBox*>("comboBox")->setCurrentIndex(1);
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_FALSE(dialog.findChild<QComboBox*>("comboBox_2")->isHidden());
}

// Escape closes the browser, and it opens again the next time.
TEST_F(prefcenterCellDialog, EscapeClosesAndTheBrowserOpensAgain) {
    CellDictDialog dialog;
    for (int i = 0; i < 2; ++i) {
        bool shown = false;
        QTimer::singleShot(100, [&] {
            shown = dialog.isVisible();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_TRUE(shown) << i;
        EXPECT_FALSE(dialog.isVisible());
    }
}

}  // namespace
