// The main window and the pen settings dialog offscreen.
#include "mainwindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QStackedLayout>
#include <memory>

#include "fake_ipc_client.h"
#include "handwritinglogic.h"
#include "hwrreplyforwarder.h"
#include "imehwregionlabel.h"
#include "inkpad_test_env.h"
#include "mainwindow_ui.h"
#include "pendialog_ui.h"
#include "penstyle.h"
#include "qt_message_capture.h"

using namespace inkpadtest;

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // LeakSanitizer reads this function's string at startup; each "leak:" line drops leak reports
    // whose stack has a frame matching the pattern, here the fontconfig library.
    return "leak:libfontconfig.so\n";
}

namespace {

using testsupport::MessageCapture;

// The settings writes among the captured Qt lines.
QStringList handwritingWrites() { return MessageCapture::lines().filter(QStringLiteral("key=handwriting/")); }

// Members are built in declaration order, so fake must come before forwarder, which is built from
// its address; pen is handed by pointer to every window and dialog the tests build.
class inkpadWindow : public ::testing::Test {
protected:
    FakeIpc fake;
    HwrReplyForwarder forwarder{&fake};
    PenStyle pen;
};

TEST_F(inkpadWindow, BuildsTheFloatingWindow) {
    MainWindow w(nullptr, &forwarder, &pen);
    Ui_MainWindow* ui = w.form();
    // The start size is 620x430 but the minimum width is 610, so the window can be made 10 pixels
    // narrower than it opens.
    EXPECT_EQ(QSize(620, 430), w.size());
    EXPECT_EQ(QSize(610, 430), w.minimumSize());
    // The mask keeps only the two hints; 0x40400 is the sum of their Qt flag values, so the window
    // must carry both: it stays on top and bypasses the X11 window manager.
    EXPECT_EQ(0x40400, int(w.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)));
    EXPECT_TRUE(ui->SymbolMini->isHidden());
    EXPECT_FALSE(ui->HWSetting->isHidden());
    EXPECT_TRUE(w.windowIcon().isNull());
    EXPECT_EQ(QStringLiteral("\n单字\n手写\n"), ui->OneWordHWLabel->text());
    EXPECT_EQ(QStringLiteral("\n多字\n行写\n"), ui->MoreWordHWLabel->text());
    // The tab whose label stylesheet holds #1987F6 is the selected one; only the single-character
    // tab has it at start.
    EXPECT_TRUE(ui->OneWordHWLabel->styleSheet().contains("#1987F6"));
    EXPECT_FALSE(ui->MoreWordHWLabel->styleSheet().contains("#1987F6"));
    EXPECT_EQ(0, w.currentIndex());
    // Zone 8 is the interior, the arrow-cursor case in the zone table further down, so no edge is
    // under the pointer yet.
    EXPECT_EQ(8, w.zone());
    EXPECT_EQ(ui->widget, w.pageStack()->widget(0));
    EXPECT_EQ(ui->widget_2, w.pageStack()->widget(1));
    // Page 0's area runs in mode 0 and page 1's in mode 1; only the line page gets the 7000x5000
    // canvas.
    EXPECT_EQ(0, ui->widget->region()->mode());
    EXPECT_EQ(1, ui->widget_2->region()->mode());
    EXPECT_EQ(QSize(7000, 5000), ui->widget_2->region()->size());
    // Both areas share the one listener; the client was started once.
    EXPECT_EQ(1, fake.listeners);
    // FakeIpc counts listener registrations and records client names, so a second area registering
    // its own listener or a second client start would show here.
    EXPECT_EQ(std::vector<std::string>{"SpecificHwr"}, fake.names);
    // The pictures were drawn at build time and compiled in.
    for (const char* name : {"logo", "setting-inactive", "setting-active", "min", "close", "close_red"})
        EXPECT_FALSE(QPixmap(QStringLiteral(":/res/%1.png").arg(name)).isNull()) << name;
}

TEST_F(inkpadWindow, TabZeroRestoresTheInitialSizeAndCleansItsPage) {
    MainWindow w(nullptr, &forwarder, &pen);
    Ui_MainWindow* ui = w.form();
    // A stroke from (10,10) through (20,20) leaves three recorded points on page 0, which the
    // checks below use to see whether the page was cleaned.
    stroke(ui->widget->region(), {10, 10}, {{20, 20}});
    // A tab switch takes a press and a release on the label; afterwards both the window's index
    // and the page stack follow, and the highlight moves to the line tab.
    press(ui->MoreWordHWLabel, {5, 5});
    release(ui->MoreWordHWLabel, {5, 5});
    EXPECT_EQ(1, w.currentIndex());
    EXPECT_EQ(1, w.pageStack()->currentIndex());
    EXPECT_TRUE(ui->MoreWordHWLabel->styleSheet().contains("#1987F6"));
    EXPECT_FALSE(ui->OneWordHWLabel->styleSheet().contains("#1987F6"));
    // The window is resized away from 620x430 so that the switch back can be seen to restore the
    // start size.
    w.resize(800, 500);
    // Switching to tab 1 leaves page 0's strokes alone; only a switch to tab 0 cleans page 0.
    EXPECT_EQ(3, ui->widget->region()->points().size());  // the other page was not touched

    // Selecting tab 0 again restores 620x430 and drops page 0's points.
    press(ui->OneWordHWLabel, {5, 5});
    release(ui->OneWordHWLabel, {5, 5});
    EXPECT_EQ(0, w.currentIndex());
    EXPECT_EQ(0, w.pageStack()->currentIndex());
    EXPECT_EQ(QSize(620, 430), w.size());
    EXPECT_TRUE(ui->widget->region()->points().isEmpty());

    // A press on the selected tab changes nothing.
    stroke(ui->widget->region(), {10, 10}, {{20, 20}});
    // With a new size and new strokes in place, a click on the tab already selected must keep
    // both.
    w.resize(700, 450);
    press(ui->OneWordHWLabel, {5, 5});
    release(ui->OneWordHWLabel, {5, 5});
    EXPECT_EQ(QSize(700, 450), w.size());
    EXPECT_EQ(3, ui->widget->region()->points().size());
}

// Zones 0 to 7 are the top, bottom, left and right edges, then the top-left, bottom-left,
// bottom-right and top-right corners; 8 is the interior. A point counts as on an edge up to 2
// pixels in: tl.x()+2 on the bottom row is still the bottom-left corner and br.x()-2 is still the
// right edge, while tl.x()+3 at mid-height is already the interior.
TEST_F(inkpadWindow, RegionSelectsZoneAndCursor) {
    MainWindow w(nullptr, &forwarder, &pen);
    w.move(100, 50);
    const QPoint tl = w.geometry().topLeft(), br = w.geometry().bottomRight();
    const struct {
        QPoint at;
        int zone;
        Qt::CursorShape cursor;
    } cases[] = {
        {tl, 4, Qt::SizeFDiagCursor},
        {br, 6, Qt::SizeFDiagCursor},
        {{tl.x() + 2, br.y()}, 5, Qt::SizeBDiagCursor},
        {{br.x(), tl.y() + 1}, 7, Qt::SizeBDiagCursor},
        {{tl.x(), tl.y() + 100}, 2, Qt::SizeHorCursor},
        {{br.x() - 2, tl.y() + 100}, 3, Qt::SizeHorCursor},
        {{tl.x() + 100, tl.y()}, 0, Qt::SizeVerCursor},
        {{tl.x() + 100, br.y() - 1}, 1, Qt::SizeVerCursor},
        {{tl.x() + 3, tl.y() + 100}, 8, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        // region() takes the point in the same coordinates as geometry(), here the screen, since
        // the window has no parent; it sets both the zone and the cursor.
        w.region(c.at);
        EXPECT_EQ(c.zone, w.zone()) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(c.cursor, w.cursor().shape()) << c.zone;
    }
}

TEST_F(inkpadWindow, OnlyTheLineTabResizes) {
    MainWindow w(nullptr, &forwarder, &pen);
    w.move(100, 50);
    QWidget* c = w.form()->centralWidget;
    // Local x width()-1, that is 619, is the right edge column.
    const QPoint rightEdge(w.width() - 1, 200);
    // Moves without a press over the right edge.
    mouse(&w, QEvent::MouseMove, rightEdge, Qt::NoButton);
    // On the single-character tab the edge is ignored and the zone stays the interior.
    EXPECT_EQ(8, w.zone());
    press(w.form()->MoreWordHWLabel, {5, 5});
    release(w.form()->MoreWordHWLabel, {5, 5});
    mouse(&w, QEvent::MouseMove, rightEdge, Qt::NoButton);
    // Once the line tab is selected the same point reports zone 3, the right edge.
    EXPECT_EQ(3, w.zone());
    // Dragging the right edge outward.
    mouse(&w, QEvent::MouseButtonPress, rightEdge);
    // The new width comes from the pointer position, not from the distance moved: with the window
    // at x 100 and the pointer at local x 700 the right edge lands at 800, so the width is 700
    // rather than 620 + 81.
    mouse(&w, QEvent::MouseMove, rightEdge + QPoint(81, 0));
    EXPECT_EQ(700, w.width());
    mouse(&w, QEvent::MouseButtonRelease, rightEdge + QPoint(81, 0));
    // Releasing ends the resize and returns the arrow cursor.
    EXPECT_EQ(Qt::ArrowCursor, w.cursor().shape());
    (void)c;
}

TEST_F(inkpadWindow, DraggingMovesTheWindow) {
    MainWindow w(nullptr, &forwarder, &pen);
    w.move(100, 50);
    // A press in the interior, zone 8, starts a move and shows the closed hand.
    mouse(&w, QEvent::MouseButtonPress, {300, 20});
    EXPECT_EQ(Qt::ClosedHandCursor, w.cursor().shape());
    mouse(&w, QEvent::MouseMove, {330, 60});
    // The pointer moved by (30, 40), so the window moves from (100, 50) to (130, 90).
    EXPECT_EQ(QPoint(130, 90), w.pos());
    mouse(&w, QEvent::MouseButtonRelease, {330, 60});
    EXPECT_EQ(Qt::ArrowCursor, w.cursor().shape());
}

TEST_F(inkpadWindow, PenDialogShowsTheStoredSettings) {
    MainWindow w(nullptr, &forwarder, &pen);
    Dialog& d = w.penDialog();
    Ui_Dialog* ui = d.form();
    // Colour 1 is the stored default; its button, pushButton_4, carries the blue frame while the
    // others, such as pushButton_5, are borderless.
    EXPECT_EQ(1, d.selectedColor());
    EXPECT_TRUE(ui->pushButton_4->styleSheet().contains("rgb(25, 135, 246)"));
    EXPECT_EQ(QStringLiteral("QPushButton{ border:none; }"), ui->pushButton_5->styleSheet());
    EXPECT_EQ(0, ui->comboBox->currentIndex());
    EXPECT_EQ(3, ui->comboBox->count());
    // The width box holds three entries whose user data is the pen width; entry 2 is width 6,
    // matching index * 2 + 2 in the clamping cases at the end of this file.
    EXPECT_EQ(6, ui->comboBox->itemData(2, Qt::UserRole).toInt());
    // Entry 1 of the pen-lift box reads 2秒; the box stays disabled while the pen-lift check box is
    // unchecked.
    EXPECT_EQ(1, ui->comboBox_2->currentIndex());
    EXPECT_EQ(QStringLiteral("2秒"), ui->comboBox_2->currentText());
    EXPECT_FALSE(ui->checkBox->isChecked());
    EXPECT_FALSE(ui->comboBox_2->isEnabled());
    EXPECT_EQ(QString(), d.windowTitle());
    // Each of the seven colour buttons paints the colour penColorOf gives for its id.
    for (int id = 1; id <= 7; ++id) EXPECT_EQ(inkpad::penColorOf(id), ui->colorButton(id)->color()) << id;
    // The settings button on the main window opens this dialog.
    w.form()->HWSetting->click();
    EXPECT_TRUE(d.isVisible());
}

TEST_F(inkpadWindow, ConfirmWritesInOrderThenAnnouncesAfterClosing) {
    MainWindow w(nullptr, &forwarder, &pen);
    Dialog& d = w.penDialog();
    Ui_Dialog* ui = d.form();
    d.show();
    // pushButton_9 selects colour 6; a second click on the selected colour keeps the selection and
    // leaves the old button's frame off.
    ui->pushButton_9->click();  // red
    ui->pushButton_9->click();  // again: nothing changes
    EXPECT_EQ(6, d.selectedColor());
    EXPECT_EQ(QStringLiteral("QPushButton{ border:none; }"), ui->pushButton_4->styleSheet());
    ui->comboBox->setCurrentIndex(2);
    // Checking the box enables the pen-lift box, so its index can be changed.
    ui->checkBox->setChecked(true);
    EXPECT_TRUE(ui->comboBox_2->isEnabled());
    ui->comboBox_2->setCurrentIndex(4);

    bool closedWhenAnnounced = false;
    int announced = 0;
    // The slot checks at emission time that the dialog is already hidden and accepted, so
    // planChanged has to come after the dialog closes, not before.
    QObject::connect(&d, &Dialog::planChanged, [&] {
        ++announced;
        closedWhenAnnounced = !d.isVisible() && d.result() == QDialog::Accepted;
    });
    QStringList writes;
    {
        // Qt messages are captured only while capture lives, so the lines are copied out before
        // the block ends.
        MessageCapture capture;
        // pushButton_2 confirms the dialog.
        ui->pushButton_2->click();
        writes = handwritingWrites();
    }

    // Confirm writes four keys, in this order: width, colour, pen-lift enable, pen-lift time; the
    // width is stored as the index 2, not the pixel width 6.
    ASSERT_EQ(4, writes.size()) << writes.join("\n").toStdString();
    EXPECT_TRUE(writes[0].contains("key=handwriting/paint_width from ini, update new value=2"));
    EXPECT_TRUE(writes[1].contains("key=handwriting/paint_color from ini, update new value=6"));
    EXPECT_TRUE(
        writes[2].contains("key=handwriting/pen_lifting_screen_enable from ini, update new value=true"));
    EXPECT_TRUE(writes[3].contains("key=handwriting/pen_lifting_screen_time from ini, update new value=5"));
    EXPECT_EQ(1, announced);
    EXPECT_TRUE(closedWhenAnnounced);

    // The areas draw with the new pen from their next repaint.
    EXPECT_EQ(QColor("#FA0220"), pen.getPenRealColor());
    // PenStyle is updated in place, so the pen fixture now answers with the red colour and width 6
    // for index 2.
    EXPECT_EQ(6, pen.getPenRealWidth());
    int delay = 0;
    bool enabled = false;
    pen.getOnScreenEnable(delay, enabled);
    EXPECT_EQ(5, delay);
    EXPECT_TRUE(enabled);
    ImeHWRegionLabel* single = w.form()->widget->region();
    // The area still holds the old 2000 ms pen-lift interval: it reads the pen settings again only
    // when it paints.
    EXPECT_EQ(2000, single->penLiftTimer().interval());
    w.show();
    single->grab();  // a repaint reads the pen-lift settings again
    // After a paint the interval follows the 5 second setting, 5000 ms.
    EXPECT_EQ(5000, single->penLiftTimer().interval());
    // And in the file.
    QSettings file(QSettings::IniFormat, QSettings::UserScope, "tavrin", "inputmethod");
    EXPECT_EQ(QStringLiteral("6"), file.value("handwriting/paint_color").toString());
    EXPECT_EQ(QStringLiteral("2"), file.value("handwriting/paint_width").toString());
    EXPECT_EQ(QStringLiteral("5"), file.value("handwriting/pen_lifting_screen_time").toString());
    EXPECT_TRUE(file.value("handwriting/pen_lifting_screen_enable").toBool());
}

TEST_F(inkpadWindow, DefaultsThenCancelStoreNothing) {
    // A dialog built alone, without a main window, on the fixture's pen.
    Dialog d(nullptr, &pen);
    Ui_Dialog* ui = d.form();
    // pushButton_7 selects a colour other than the default 1, so the restore below has something
    // to undo.
    ui->pushButton_7->click();
    ui->comboBox->setCurrentIndex(1);
    ui->checkBox->setChecked(true);
    ui->comboBox_2->setCurrentIndex(5);
    QSignalSpy announced(&d, &Dialog::planChanged);
    QStringList writes;
    {
        MessageCapture capture;
        // Restoring defaults resets the controls only; the capture spans it too, so any write it
        // made would show up in writes.
        ui->pushButton->click();  // 恢复默认
        EXPECT_EQ(1, d.selectedColor());
        EXPECT_EQ(0, ui->comboBox->currentIndex());
        EXPECT_FALSE(ui->checkBox->isChecked());
        EXPECT_EQ(1, ui->comboBox_2->currentIndex());
        EXPECT_FALSE(ui->comboBox_2->isEnabled());
        // Cancel rejects the dialog, so neither the defaults nor the earlier changes are stored or
        // announced.
        ui->pushButton_3->click();  // 取消
        writes = handwritingWrites();
    }
    EXPECT_TRUE(writes.isEmpty()) << writes.join("\n").toStdString();
    EXPECT_EQ(0, announced.count());
    EXPECT_EQ(QDialog::Rejected, d.result());
}

// A hand-edited width index: the pen stays within the dialog's three widths,
// the width box shows one of them, and 确定 writes that one back.
TEST(inkpadPenWidth, StoredIndexIsClampedToTheDialogsRange) {
    // Any stored text above 2 reads as index 2 and anything below 0, or not a number, reads as 0;
    // "abc" goes to 0 because it fails to parse as a number. The largest values still give a pen
    // width of 6, so the clamp comes before the doubling.
    const struct {
        const char* stored;
        int index;
    } cases[] = {{"0", 0},          {"2", 2},  {"3", 2},           {"100", 2}, {"1073741824", 2},
                 {"2147483647", 2}, {"-1", 0}, {"-2147483648", 0}, {"abc", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The value is written before PenStyle is built, because PenStyle reads the setting when
        // it is constructed.
        writeSetting(QStringLiteral("handwriting/paint_width"), QString::fromLatin1(c.stored));
        // A fresh PenStyle for each case, so every case reads the file again.
        PenStyle pen;
        EXPECT_EQ(c.index, pen.getPenWidth());
        EXPECT_EQ(c.index * 2 + 2, pen.getPenRealWidth());
        Dialog d(nullptr, &pen);
        EXPECT_EQ(c.index, d.form()->comboBox->currentIndex());
        // Confirming writes the clamped index back, replacing the hand-edited text.
        d.form()->pushButton_2->click();  // 确定
        QSettings file(QSettings::IniFormat, QSettings::UserScope, "tavrin", "inputmethod");
        EXPECT_EQ(QString::number(c.index), file.value("handwriting/paint_width").toString());
    }
}

}  // namespace
