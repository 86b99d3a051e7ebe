// A click on a symbol reaches the module: the window's real IPC client talks to
// the real panel IPC server of this process, whose dispatcher records the message.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "imegrpcclientmgr.h"
#include "imegrpcservermgri.h"
#include "mainwindow.h"
#include "recording_dispatcher.h"
#include "specialsymbol.h"
#include "symboltables.h"
#include "test_support.h"
#include "usesymbolconf.h"

namespace {

QAbstractButton* symbolButton(MainWindow& w, const char* pageName, const QString& shown) {
    for (auto* b : w.findChild<SpecialSymbol*>(pageName)->findChildren<QAbstractButton*>("toolButton"))
        if (b->text() == shown) return b;
    return nullptr;
}

TEST(symbolpadIpc, AClickCommitsTheSymbolToTheModule) {
    // HOME is private to this test process: the port file goes there.
    static auto* dispatcher = new ipctest::RecordingDispatcher(false);  // lives as long as the server
    auto* server = GrpcServer::GetImeGrpcServerMgrI();
    server->setNotify(dispatcher);
    server->setServerFlag("kestime");
    ASSERT_EQ(0, server->initalize());

    testsupport::TempDir home;
    UseSymbolConf store(home.path());
    store.initalizeConf();
    {
        MainWindow window(nullptr, &store);  // the process's real IPC client
        QAbstractButton* one = symbolButton(window, "xzxhWidget", QString::fromUtf8("①"));
        ASSERT_NE(nullptr, one);
        one->click();
        ASSERT_TRUE(dispatcher->waitFor(1));
    }
    const auto received = dispatcher->received();
    ASSERT_EQ(1u, received.size());
    const ImeParamsBody& body = received[0].body;
    EXPECT_EQ(ipctest::kSlotNotify, received[0].slot);
    EXPECT_EQ("symbolpad", body.clientname);
    EXPECT_EQ("commit", body.command);
    EXPECT_EQ((ImeGrpcParam{{"str", "①"}}), body.params);
    EXPECT_TRUE(body.data.empty());
    EXPECT_FALSE(body.response);
    EXPECT_EQ(0, body.errcode);
    EXPECT_TRUE(body.errstr.empty());

    ImeGrpcClientMgr::instance()->shutdown();
    server->destroy();
}

}  // namespace
