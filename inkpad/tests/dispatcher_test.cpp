// Strokes written on the writing area reach the module's real dispatcher
// through the real client library and the real panel IPC server of this
// process; the real recogniser answers, and the reply comes back to the area.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalSpy>
#include <cstdlib>

#include "grpc_wapper.h"
#include "hwrreplyforwarder.h"
#include "hwwidget.h"
#include "hwwidget_ui.h"
#include "imegrpcclientmgr.h"
#include "imegrpcservermgri.h"
#include "imehwregionlabel.h"
#include "inkpad_test_env.h"
#include "penstyle.h"
#include "specialsymbol.h"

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
    // The area's own 200 ms timer sends the one request; a second one sent by
    // hand would answer later, into the page below.

    ASSERT_TRUE(words.count() > 0 || words.wait(60000)) << "errors: " << errors.count();
    QStringList shown;
    for (const QVariant& w : words[0].at(0).toList()) shown << w.toMap().value("word").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("十"))) << shown.join(" ").toStdString();
    EXPECT_EQ(0, errors.count());

    area.reset();

    // The single-character page over the same client. This process binds no
    // conversion engine, so every association is answered with an error,
    // which clears the page but keeps its first word. A commit and an editing
    // key are never answered: the replies are the recognition and the two
    // associations only (the page's own and the one after the commit).
    HWWidget page(nullptr, HwrReplyForwarder::process(), &pen);
    page.resize(546, 384);
    page.show();
    QSignalSpy pageWords(page.region(), &ImeHWRegionLabel::single_word_callback);
    QSignalSpy pageErrors(page.region(), &ImeHWRegionLabel::grpc_response);
    QSignalSpy ops(&page, &HWWidget::triggerHWOperator);
    ImeHWRegionLabel* region = page.region();
    stroke(region, {30, 135}, line({30, 135}, {270, 135}));
    stroke(region, {150, 30}, line({150, 30}, {150, 270}));
    // The area's own 200 ms timer asks once; calling it here as well could
    // send a second request.
    ASSERT_TRUE(pageErrors.count() > 0 || pageErrors.wait(60000)) << "words: " << pageWords.count();
    QCoreApplication::processEvents();
    ASSERT_EQ(1, pageWords.count());
    const QString first = page.firstWord();
    EXPECT_EQ(pageWords[0][0].toList().value(0).toMap().value("word").toString(), first);
    EXPECT_TRUE(page.form()->label_1->text().isEmpty());

    // What a click on the candidate's cell does, then the strip's backspace.
    region->HWOperator(QStringLiteral("fristscreen"), first);
    page.symbol()->keyGroup()->button(4)->click();
    ASSERT_TRUE(pageErrors.count() > 1 || pageErrors.wait(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(2, pageErrors.count());
    EXPECT_EQ(1, pageWords.count());
    QStringList sent;
    for (const auto& call : ops) sent << call[0].toString() + "=" + call[1].toString();
    EXPECT_EQ(QStringList({"association=" + first, "symbolscreen=fake_backspace"}), sent);

    ImeGrpcClientMgr::instance()->shutdown();
    GrpcServer::GetImeGrpcServerMgrI()->destroy();
}

}  // namespace
