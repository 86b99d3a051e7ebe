// Prints where the panel's controls sit in its window, for the session test
// that drives the real window with xdotool: one line per control,
// "name x y width height" in window coordinates. Built like the program and
// run on the same display, so fonts and style match; the window is laid out
// but never shown on screen, and talks to a stand-in IPC client.
#include <DApplication>
#include <DTitlebar>
#include <QAbstractScrollArea>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <cstdio>

#include "fake_ipc_client.h"
#include "hwrreplyforwarder.h"
#include "imehwregionlabel.h"
#include "mainwindow.h"
#include "mainwindow_ui.h"
#include "panellook.h"
#include "penstyle.h"
#include "specialsymbol.h"

namespace {

void print(const char* name, const QWidget* w, const QWidget* window) {
    if (!w) {
        std::printf("%s missing\n", name);
        return;
    }
    const QPoint p = w->mapTo(window, QPoint(0, 0));
    std::printf("%s %d %d %d %d\n", name, p.x(), p.y(), w->width(), w->height());
}

QPushButton* buttonWithText(const QWidget* page, const QString& text) {
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// A cell of the first row of a page's strip (the editing keys at the start).
void printStripCell(const char* name, const QWidget* page, int column, const QWidget* window) {
    auto* strip = page->findChild<SpecialSymbol*>(QString(), Qt::FindDirectChildrenOnly);
    QLayoutItem* cell = strip && strip->grid() ? strip->grid()->itemAtPosition(0, column) : nullptr;
    if (!cell) {
        std::printf("%s missing\n", name);
        return;
    }
    // The cells of a refilled strip are shown, and then placed, by the event loop.
    QApplication::processEvents();
    strip->grid()->setGeometry(strip->rect());
    print(name, cell->widget(), window);
}

// A page's bottom bar: the four category buttons and the expand button (the
// collapse button takes its place while shown).
void printBottomBar(const char* page, const QWidget* pageWidget, const QWidget* window) {
    const char* const buttons[] = {"Ime_function_btn", "Ime_biaodian_btn", "ime_shuzi_btn", "ime_zimu_btn"};
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = QByteArray(page) + "_category" + QByteArray::number(i);
        print(name.constData(), pageWidget->findChild<QWidget*>(QLatin1String(buttons[i])), window);
    }
    const QByteArray expand = QByteArray(page) + "_expand";
    print(expand.constData(), pageWidget->findChild<QWidget*>(QStringLiteral("ZhanKaiBtn")), window);
}

}  // namespace

int main(int argc, char** argv) {
    Dtk::Widget::DApplication app(argc, argv);
    usePanelLook();
    FakeIpc ipc;
    HwrReplyForwarder forwarder(&ipc);
    PenStyle pen;
    MainWindow w(nullptr, &forwarder, &pen);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    // The program's own start-up order.
    w.show();
    w.titlebar()->hide();
    QApplication::processEvents();
    Ui_MainWindow* ui = w.form();

    print("window", &w, &w);
    print("single_tab", ui->OneWordHWLabel, &w);
    print("line_tab", ui->MoreWordHWLabel, &w);
    print("single_area", ui->widget->region(), &w);
    print("single_first_screen", buttonWithText(ui->widget, QStringLiteral("首选上屏")), &w);
    print("single_first_word", ui->widget->findChild<QWidget*>(QStringLiteral("label_1")), &w);
    printStripCell("single_backspace", ui->widget, 4, &w);
    printBottomBar("single", ui->widget, &w);
    print("settings", ui->HWSetting, &w);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(ui->MoreWordHWLabel, &press);
    QApplication::processEvents();
    print("line_area", ui->widget_2->findChild<QAbstractScrollArea*>()->viewport(), &w);
    print("line_first_screen", buttonWithText(ui->widget_2, QStringLiteral("\n首\n选\n上\n屏")), &w);
    printBottomBar("line", ui->widget_2, &w);
    std::fflush(stdout);
    return 0;
}
