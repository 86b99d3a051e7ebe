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
// The strip's cells share its width; its grid is laid out only once shown.
void printStripCell(const char* name, const QWidget* page, int column, const QWidget* window) {
    auto* strip = page->findChild<SpecialSymbol*>(QString(), Qt::FindDirectChildrenOnly);
    if (!strip || !strip->grid() || strip->grid()->columnCount() <= column) {
        std::printf("%s missing\n", name);
        return;
    }
    const int width = strip->width() / strip->grid()->columnCount();
    const int height = strip->height() / strip->grid()->rowCount();
    const QPoint p = strip->mapTo(window, QPoint(column * width, 0));
    std::printf("%s %d %d %d %d\n", name, p.x(), p.y(), width, height);
}

}  // namespace

int main(int argc, char** argv) {
    Dtk::Widget::DApplication app(argc, argv);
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

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(ui->MoreWordHWLabel, &press);
    QApplication::processEvents();
    print("line_area", ui->widget_2->findChild<QAbstractScrollArea*>()->viewport(), &w);
    print("line_first_screen", buttonWithText(ui->widget_2, QStringLiteral("\n首\n选\n上\n屏")), &w);
    std::fflush(stdout);
    return 0;
}
