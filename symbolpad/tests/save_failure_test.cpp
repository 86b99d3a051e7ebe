// The recently used row cannot be written (the disk is full): closing the
// window says so at once, naming "usersymbol.bin", and the row shows what the
// file holds; a save as the program ends only logs. The file is left whole in
// both cases. Writes fail through a file-size limit, which stops root too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <functional>
#include <memory>

#include "fake_ipc_client.h"
#include "file_size_limit.h"
#include "kestime_test_paths.h"
#include "mainwindow.h"
#include "recentrow.h"
#include "save_failure_notice.h"
#include "specialsymbol.h"
#include "symboltables.h"
#include "test_support.h"
#include "usesymbolconf.h"

namespace {

QStringList row(std::initializer_list<const char*> texts) {
    QStringList r;
    for (const char* t : texts) r << QString::fromUtf8(t);
    while (r.size() < recentrow::kSize) r << QString();
    return r;
}

QAbstractButton* pageButton(MainWindow& window, const QString& shown) {
    for (int i = 0; i < kSymbolTabCount; ++i) {
        auto* page = window.findChild<SpecialSymbol*>(kSymbolTabs[i].pageName);
        for (auto* b : page->findChildren<QAbstractButton*>("toolButton"))
            if (b->text() == shown) return b;
    }
    return nullptr;
}

struct SaveCase {
    const char* name;
    std::function<void(MainWindow&)> save;
    bool told;  // the user is told, and the row shows the file's
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class symbolpadRowSaveFails : public testing::TestWithParam<SaveCase> {
protected:
    void SetUp() override { qApp->setQuitOnLastWindowClosed(false); }
};

}  // namespace

TEST_P(symbolpadRowSaveFails, TheFileStaysWholeAndTheUserIsToldWhenClosing) {
    const SaveCase& c = GetParam();
    testsupport::TempDir home;
    {
        UseSymbolConf seed(home.path());
        seed.initalizeConf();
        seed.saveUseSymbolsConf(QString::fromUtf8("① ②"));
    }
    const std::string path = home.path() + "/.config/tavrin/usersymbol.bin";
    const std::string onDisk = testsupport::readFile(path);
    UseSymbolConf store(home.path());
    store.initalizeConf();
    FakeIpc ipc;
    auto window = std::make_unique<MainWindow>(nullptr, &store, &ipc);
    window->show();
    ASSERT_EQ(row({"①", "②"}), window->recentTexts());
    pageButton(*window, QString::fromUtf8("③"))->click();
    const QStringList used = row({"③", "①", "②"});
    ASSERT_EQ(used, window->recentTexts());

    savefailuretest::Notice notice;
    {
        testsupport::FileSizeLimit full;
        notice = savefailuretest::answerSaveFailure([&] { c.save(*window); }, c.told ? 5000 : 300);
    }
    EXPECT_EQ(onDisk, testsupport::readFile(path));
    // The store reads what the file holds, not the row that failed.
    EXPECT_EQ(QString::fromUtf8("① ②"), store.loadUseSymbolsConf());
    EXPECT_EQ(c.told, notice.shown);
    if (c.told) {
        notice.picture.save(KESTIME_BINARY_DIR "/symbolpad/save-failure-message.png");
        EXPECT_TRUE(notice.content.contains("usersymbol.bin")) << notice.content.toStdString();
        EXPECT_TRUE(notice.content.contains(QString::fromUtf8("本次修改未生效")))
            << notice.content.toStdString();
        EXPECT_FALSE(notice.cancelShown);
        EXPECT_TRUE(notice.lookProblems.isEmpty()) << notice.lookProblems.toStdString();
        // Over the floating panel, not beneath it.
        EXPECT_TRUE(notice.floatsOnTop);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(row({"①", "②"}), window->recentTexts());
    } else {
        // Nobody was told: the row the user sees is kept for the next save.
        EXPECT_EQ(used, window->recentTexts());
    }

    // With room again, the next save writes the row shown, and the failed
    // one only when it is still shown.
    window->saveRecentRow();
    EXPECT_EQ(c.told ? onDisk : std::string("[usesymbol]\nsymbols=③ ① ②\n"), testsupport::readFile(path));
}

const SaveCase kSaveCases[] = {
    {"CloseButton", [](MainWindow& w) { w.findChild<QAbstractButton*>("SymbolCancel")->click(); }, true},
    // What the end of the session, a termination signal and the quit run.
    {"ProgramEnds", [](MainWindow& w) { w.saveRecentRow(); }, false},
};

INSTANTIATE_TEST_SUITE_P(Saves, symbolpadRowSaveFails, testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });
