// What the panel shows, offscreen: every text of every page whole with a
// glyph for each character, the header's pictures without the outside skin,
// the grey border on all four edges, the caption of the recently used row
// uncovered, and the colours of a window that is never the active one. Each
// page is grabbed into <build>/symbolpad/look/.
#include <gtest/gtest.h>

#include <DTitlebar>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <memory>

#include "active_look_check.h"
#include "fake_ipc_client.h"
#include "kestime_test_paths.h"
#include "mainwindow.h"
#include "panellook.h"
#include "symboltables.h"
#include "tablestylelabel.h"
#include "test_support.h"
#include "usesymbolconf.h"
#include "widget_text_check.h"

namespace {

const QColor kBorder("#D7DEE3");

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The window as main shows it, with a recently used row that holds
// characters of the tables only some fonts have.
class symbolpadLook : public ::testing::Test {
protected:
    void SetUp() override {
        usePanelLook();
        store.initalizeConf();
        store.saveUseSymbolsConf(QString::fromUtf8("① ⺪ ㊚ & ㊙ ⺮"));
        window.reset(new MainWindow(nullptr, &store, &ipc));
        window->showAsPanel();
        settle();
    }

    void pressTab(int index) {
        QWidget* tab = window->findChild<TableStyleLabel*>(kSymbolTabs[index].labelName);
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), tab->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tab, &e);
        settle();
    }

    QImage grab(const QString& name = QString()) {
        const QImage image = window->grab().toImage();
        if (!name.isEmpty()) {
            const QString dir = QStringLiteral(KESTIME_BINARY_DIR "/symbolpad/look");
            QDir().mkpath(dir);
            image.save(dir + "/" + name + ".png");
        }
        return image;
    }

    testsupport::TempDir home;
    UseSymbolConf store{home.path()};
    FakeIpc ipc;
    std::unique_ptr<MainWindow> window;
};

bool drawsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

TEST_F(symbolpadLook, EveryPageShowsItsTextsWhole) {
    for (int i = 0; i < kSymbolTabCount; ++i) {
        SCOPED_TRACE(kSymbolTabs[i].text);
        pressTab(i);
        grab(QStringLiteral("page-%1").arg(i, 2, 10, QLatin1Char('0')));
        const auto problems = textcheck::checkWidgetTexts(window.get());
        EXPECT_TRUE(problems.empty()) << textcheck::describe(problems).toStdString();
    }
}

// One grey line on each edge of the window, its last row and column included.
TEST_F(symbolpadLook, BorderIsGreyAllAround) {
    const QImage image = grab();
    ASSERT_EQ(QSize(580, 493), image.size());
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    QStringList wrong;
    auto expectBorder = [&](int x, int y) {
        if (QColor(image.pixel(x, y)) != kBorder)
            wrong << QString("%1,%2 %3").arg(x).arg(y).arg(QColor(image.pixel(x, y)).name());
    };
    for (int x = 0; x <= right; ++x) {
        expectBorder(x, 0);
        expectBorder(x, bottom);
    }
    for (int y = 0; y <= bottom; ++y) {
        expectBorder(0, y);
        expectBorder(right, y);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " pixels, first "
                                 << wrong.mid(0, 8).join("; ").toStdString();
}

// Nothing lies over the caption of the recently used row.
TEST_F(symbolpadLook, RecentCaptionIsUncovered) {
    QWidget* caption = window->findChild<QLabel*>("label_4");
    ASSERT_EQ(QString::fromUtf8("最近使用"), static_cast<QLabel*>(caption)->text());
    const QRect area(caption->mapTo(window.get(), QPoint(0, 0)), caption->size());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); x += 6)
            ASSERT_EQ(caption, window->childAt(x, y)) << x << "," << y;
}

// Without the outside skin folder (absent here) the logo, the close button
// and the clear button show the panel's own pictures.
TEST_F(symbolpadLook, HeaderShowsPicturesWithoutTheSkin) {
    ASSERT_FALSE(QDir(TAVRIN::icon_name.arg(QString())).exists());
    auto* logo = window->findChild<QLabel*>("label");
    ASSERT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(drawsSomething(logo->grab().toImage()));
    for (const char* name : {"SymbolCancel", "SymbolClear"}) {
        SCOPED_TRACE(name);
        QWidget* button = window->findChild<QWidget*>(name);
        ASSERT_TRUE(button->isVisible());
        EXPECT_TRUE(drawsSomething(button->grab().toImage()));
    }
}

// The panel is never the active window; it is drawn in the Active colours
// all the same, also after a theme change.
TEST(symbolpadActiveLook, WindowUsesTheActiveColours) {
    activelook::PaleInactivePalette pale;
    usePanelLook();
    testsupport::TempDir home;
    UseSymbolConf store(home.path());
    store.initalizeConf();
    FakeIpc ipc;
    MainWindow w(nullptr, &store, &ipc);
    EXPECT_EQ("", activelook::inactiveLooks(&w).join("\n").toStdString());
    activelook::PaleInactivePalette themeChange;
    EXPECT_EQ("", activelook::inactiveLooks(&w).join("\n").toStdString());
}

}  // namespace
