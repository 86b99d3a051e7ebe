// Strokes written on the writing area reach the module's real dispatcher
// through the real client library and the real panel IPC server of this
// process; the real recogniser answers, and the reply comes back to the area.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cstdlib>

#include "grpc_wapper.h"
#include "hwrreplyforwarder.h"
#include "imegrpcclientmgr.h"
#include "imegrpcservermgri.h"
#include "imehwregionlabel.h"
#include "inkpad_test_env.h"
#include "penstyle.h"

using namespace inkpadtest;

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

std::vector<QPoint> line(QPoint from, QPoint to) {
    std::vector<QPoint> v;
    for (int i = 1; i <= 10; ++i) v.push_back(from + (to - from) * i / 10);
    return v;
}

TEST(inkpadDispatcher, StrokesOfShiComeBackWithShi) {
    unsetenv("DISPLAY");  // no synthetic key may reach a desktop
    // HOME is private to this test process: the port file goes there.
    static GrpcWapper* dispatcher = new GrpcWapper;  // the server may call it until the process ends
    dispatcher->StartServer();

    PenStyle pen;
    std::unique_ptr<ImeHWRegionLabel> area(new ImeHWRegionLabel(nullptr, HwrReplyForwarder::process(), &pen));
    area->setBackgroundStyle(0);
    area->setFixedSize(300, 300);
    QSignalSpy words(area.get(), &ImeHWRegionLabel::single_word_callback);
    QSignalSpy errors(area.get(), &ImeHWRegionLabel::grpc_response);

    stroke(area.get(), {30, 135}, line({30, 135}, {270, 135}));
    stroke(area.get(), {150, 30}, line({150, 30}, {150, 270}));
    area->recognitionTimeout();

    ASSERT_TRUE(words.count() > 0 || words.wait(60000)) << "errors: " << errors.count();
    QStringList shown;
    for (const QVariant& w : words[0].at(0).toList()) shown << w.toMap().value("word").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("十"))) << shown.join(" ").toStdString();
    EXPECT_EQ(0, errors.count());

    area.reset();
    ImeGrpcClientMgr::instance()->shutdown();
    GrpcServer::GetImeGrpcServerMgrI()->destroy();
}

}  // namespace
