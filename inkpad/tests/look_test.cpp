// What the panel shows, offscreen: every text of the window and the pen
// dialog in each state that shows different text, the strip against the
// buttons around it, and the colours of a panel that is never the active
// window. Each state is grabbed into <build>/inkpad/look/.
#include <gtest/gtest.h>

#include <DTitlebar>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <algorithm>

#include "active_look_check.h"
#include "fake_ipc_client.h"
#include "hwrreplyforwarder.h"
#include "hwwidget.h"
#include "hwwidget_ui.h"
#include "kestime_test_paths.h"
#include "mainwindow.h"
#include "mainwindow_ui.h"
#include "mwhwwidget.h"
#include "mwhwwidget_ui.h"
#include "pagelogic.h"
#include "panellook.h"
#include "pendialog_ui.h"
#include "penstyle.h"
#include "specialsymbol.h"
#include "tablestylelabel.h"
#include "widget_text_check.h"

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void save(QWidget* w, const QString& name) {
    const QString dir = QStringLiteral(KESTIME_BINARY_DIR "/inkpad/look");
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

// One state of the window: a tab, a strip category, the full table or one row.
struct WindowState {
    int tab;
    int category;  // 0 editing keys, 1 punctuation, 2 digits, 3 letters
    bool full;
};

const char* const kCategoryButtons[] = {"Ime_function_btn", "Ime_biaodian_btn", "ime_shuzi_btn",
                                        "ime_zimu_btn"};

std::vector<WindowState> windowStates() {
    std::vector<WindowState> states;
    for (int tab = 0; tab < 2; ++tab)
        for (int category = 0; category < 4; ++category)
            for (bool full : {false, true})
                if (category != 0 || !full) states.push_back({tab, category, full});
    return states;
}

QString stateName(const WindowState& s) {
    return QString("tab%1-category%2-%3").arg(s.tab).arg(s.category).arg(s.full ? "full" : "row");
}

class inkpadLook : public ::testing::Test {
protected:
    void SetUp() override {
        usePanelLook();
        window.reset(new MainWindow(nullptr, &forwarder, &pen));
        window->show();
        window->titlebar()->hide();
        settle();
    }

    void pressTab(int index) {
        QWidget* tab = index == 0 ? static_cast<QWidget*>(window->form()->OneWordHWLabel)
                                  : static_cast<QWidget*>(window->form()->MoreWordHWLabel);
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), tab->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tab, &e);
        settle();
    }
    HandwritingPage* page(int tab) {
        return tab == 0 ? static_cast<HandwritingPage*>(window->form()->widget)
                        : static_cast<HandwritingPage*>(window->form()->widget_2);
    }
    QAbstractButton* button(int tab, const char* name) {
        return page(tab)->findChild<QAbstractButton*>(QLatin1String(name));
    }
    // Shows the tab, the category and the table as a user's clicks do.
    void enter(const WindowState& s) {
        pressTab(s.tab);
        button(s.tab, kCategoryButtons[s.category])->click();
        if (s.full != !page(s.tab)->isMini()) button(s.tab, s.full ? "ZhanKaiBtn" : "ShouQiBtn")->click();
        settle();
    }

    FakeIpc fake;
    HwrReplyForwarder forwarder{&fake};
    PenStyle pen;
    std::unique_ptr<MainWindow> window;
};

TEST_F(inkpadLook, EveryWindowStateShowsItsTextsWhole) {
    for (const WindowState& s : windowStates()) {
        const QString name = stateName(s);
        SCOPED_TRACE(name.toStdString());
        enter(s);
        save(window.get(), name);
        const auto problems = textcheck::checkWidgetTexts(window.get());
        EXPECT_TRUE(problems.empty()) << textcheck::describe(problems).toStdString();
    }
}

TEST_F(inkpadLook, PenDialogShowsItsTextsWholeInBothStates) {
    Dialog& d = window->penDialog();
    d.show();
    for (bool on : {false, true}) {
        d.form()->checkBox->setChecked(on);
        settle();
        const QString name = on ? "pen-dialog-lift-on" : "pen-dialog-lift-off";
        SCOPED_TRACE(name.toStdString());
        save(&d, name);
        const auto problems = textcheck::checkWidgetTexts(&d);
        EXPECT_TRUE(problems.empty()) << textcheck::describe(problems).toStdString();
    }
}

// The blank places after the last editing key are not drawn as keys: they
// would look like keys whose icons are missing. The seven keys fill the row.
TEST_F(inkpadLook, EditingKeyRowShowsNoBlankKeys) {
    for (int tab = 0; tab < 2; ++tab) {
        SCOPED_TRACE(tab);
        enter({tab, 0, false});
        SpecialSymbol* strip = page(tab)->symbol();
        ASSERT_EQ(10, strip->grid()->count());
        int shown = 0;
        int right = 0;
        for (int i = 0; i < strip->grid()->count(); ++i) {
            QWidget* key = strip->grid()->itemAt(i)->widget();
            const bool blank = !key->isEnabled();
            EXPECT_EQ(blank, key->isHidden()) << i;
            if (key->isHidden()) continue;
            ++shown;
            right = std::max(right, key->geometry().right());
        }
        EXPECT_EQ(7, shown);
        EXPECT_EQ(strip->width() - 1, right);
    }
}

// Where the full table stands over the page's action buttons (退一笔, 重写,
// 首选上屏 of the single-character tab), they are hidden, so no part of them
// shows beside it; with one row they are all there.
TEST_F(inkpadLook, FullTableHidesTheButtonsItStandsOver) {
    for (const WindowState& s : windowStates()) {
        SCOPED_TRACE(stateName(s).toStdString());
        enter(s);
        HandwritingPage* p = page(s.tab);
        const QRect strip = p->symbol()->geometry();
        for (QPushButton* b : {p->drawBackBtn(), p->overWriteBtn(), p->firstScreenBtn()}) {
            EXPECT_EQ(strip.intersects(b->geometry()), b->isHidden()) << b->text().toStdString();
            if (!s.full) {
                EXPECT_FALSE(b->isHidden()) << b->text().toStdString();
            }
        }
    }
    enter({0, 1, true});
    EXPECT_TRUE(page(0)->drawBackBtn()->isHidden());
}

// The darkest pixel of what `w` draws inside `area`, as a grey level.
int darkest(QWidget* w, const QRect& area) {
    const QImage image = w->grab(area).toImage();
    int level = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) level = std::min(level, qGray(image.pixel(x, y)));
    return level;
}

// The pen-lift delay and its caption look disabled exactly while the switch
// is off; the switch itself looks enabled either way.
TEST_F(inkpadLook, DelayLooksDisabledWhileTheSwitchIsOff) {
    Dialog& d = window->penDialog();
    Ui_Dialog* ui = d.form();
    d.show();
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        ui->checkBox->setChecked(on);
        settle();
        EXPECT_EQ(on, ui->label_6->isEnabled());
        EXPECT_EQ(on, ui->comboBox_2->isEnabled());
        QStyleOptionComboBox option;
        option.initFrom(ui->comboBox_2);
        const QRect field = ui->comboBox_2->style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ui->comboBox_2);
        for (int level : {darkest(ui->label_6, ui->label_6->rect()), darkest(ui->comboBox_2, field)}) {
            if (on)
                EXPECT_LT(level, 0x50);  // #333333 text
            else
                EXPECT_GT(level, 0x80);  // greyed
        }
        EXPECT_TRUE(ui->checkBox->isEnabled());
    }
    ui->pushButton->click();  // 恢复默认 turns the switch off
    EXPECT_FALSE(ui->label_6->isEnabled());
}

// The panel and its dialog never become the active window; they are drawn in
// the Active colours all the same.
TEST(inkpadActiveLook, WindowAndDialogUseTheActiveColours) {
    activelook::PaleInactivePalette pale;
    usePanelLook();
    FakeIpc fake;
    HwrReplyForwarder forwarder{&fake};
    PenStyle pen;
    MainWindow w(nullptr, &forwarder, &pen);
    EXPECT_EQ("", activelook::inactiveLooks(&w).join("\n").toStdString());
    EXPECT_EQ("", activelook::inactiveLooks(&w.penDialog()).join("\n").toStdString());
    // A theme change sets a pale palette again.
    activelook::PaleInactivePalette themeChange;
    EXPECT_EQ("", activelook::inactiveLooks(&w).join("\n").toStdString());
}

}  // namespace
