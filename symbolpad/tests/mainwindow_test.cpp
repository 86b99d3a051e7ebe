// The panel's window offscreen: its pages against the tables, tab switching,
// dragging, the recently used row with its store and its commits (recorded by
// a stand-in IPC client), and the places an end-to-end test clicks.
#include "mainwindow.h"

#include <gtest/gtest.h>

#include <DPushButton>
#include <DTitlebar>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTextStream>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "fake_ipc_client.h"
#include "kestime_test_paths.h"
#include "recentrow.h"
#include "specialsymbol.h"
#include "symboltables.h"
#include "tablestylelabel.h"
#include "test_support.h"
#include "usesymbolconf.h"

namespace {

// The exact style sheet of the selected tab label. Tests compare whole strings, so any change to
// the window's tab style, even in spacing or property order, must be made here too.
const char kSelected[] = "font: 10pt 'Noto Sans';color:#FFFFFF;background-color:#1987F6;";
// Style sheet of every unselected tab label: the same font, with no colour or background.
const char kUnselected[] = "font: 10pt 'Noto Sans';";

// A window on a store in a private folder and a recording IPC stand-in.
class Panel {
public:
    // A non-null stored is written by a separate UseSymbolConf on the same private folder, so the
    // file exists before the window's own store is initialised and the window is built, as when a
    // program starts with an existing file. nullptr leaves no file.
    explicit Panel(const char* stored = nullptr) {
        if (stored) {
            UseSymbolConf seed(home.path());
            seed.initalizeConf();
            seed.saveUseSymbolsConf(QString::fromUtf8(stored));
        }
        // The store must be initialised before the MainWindow is built, because the window
        // receives the store and the fake IPC by pointer.
        store.initalizeConf();
        window.reset(new MainWindow(nullptr, &store, &ipc));
    }

    // What a fresh store on the same file reads.
    QString stored() {
        // Reads through a new UseSymbolConf rather than the window's store, so the result shows
        // what reached the file and not what a store holds in memory.
        UseSymbolConf reader(home.path());
        reader.initalizeConf();
        return reader.loadUseSymbolsConf();
    }

    // Searches the pages in tab order for a "toolButton" whose shown text matches; a symbol on
    // several pages resolves to the earliest tab. Callers pass shown text, for example "&&" for
    // the half-width ampersand. Returns nullptr when nothing matches, and callers check for that
    // before clicking.
    QAbstractButton* pageButton(const QString& shown) {
        for (int i = 0; i < kSymbolTabCount; ++i) {
            auto* page = window->findChild<SpecialSymbol*>(kSymbolTabs[i].pageName);
            for (auto* b : page->findChildren<QAbstractButton*>("toolButton"))
                if (b->text() == shown) return b;
        }
        return nullptr;
    }
    // Row places are found by object name, for example place 5 -> "RectSymBtn1_5".
    QAbstractButton* rowButton(int place) {
        return window->findChild<QAbstractButton*>(QString("RectSymBtn1_%1").arg(place));
    }
    TableStyleLabel* tab(int i) { return window->findChild<TableStyleLabel*>(kSymbolTabs[i].labelName); }
    // Takes the first QStackedLayout under the window; the tests treat it as the stack of tab
    // pages.
    QStackedLayout* stack() { return window->findChild<QStackedLayout*>(); }

    testsupport::TempDir home;
    UseSymbolConf store{home.path()};
    FakeIpc ipc;
    std::unique_ptr<MainWindow> window;
};

class symbolpadWindow : public testing::Test {
protected:
    // Closing or hiding a window in one test must not end the shared QApplication, which later
    // tests in the same process still use.
    void SetUp() override { qApp->setQuitOnLastWindowClosed(false); }
};

// Builds an expected row at full length: the given texts, then empty strings up to
// recentrow::kSize, the form recentTexts() returns. For example, row({"①"}) is "①" followed by
// kSize-1 empty strings.
QStringList row(std::initializer_list<const char*> texts) {
    QStringList r;
    for (const char* t : texts) r << QString::fromUtf8(t);
    while (r.size() < recentrow::kSize) r << QString();
    return r;
}

TEST_F(symbolpadWindow, WindowFormAndStartState) {
    Panel p;
    MainWindow& w = *p.window;
    EXPECT_EQ(QSize(580, 493), w.size());
    // Set to exactly these two hints; Qt adds the window type and its default decorations.
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_EQ(Qt::Window, w.windowType());
    EXPECT_TRUE(w.findChild<QWidget*>("SymbolMini")->isHidden());
    EXPECT_FALSE(w.findChild<QWidget*>("SymbolCancel")->isHidden());
    EXPECT_EQ(0, w.currentTab());
    EXPECT_EQ(0, p.stack()->currentIndex());
    for (int i = 0; i < kSymbolTabCount; ++i) {
        EXPECT_EQ(QString::fromUtf8(kSymbolTabs[i].text), p.tab(i)->text());
        EXPECT_EQ(i, p.tab(i)->m_index);
        // Tab labels are stacked 26 pixels apart and are 25 high, so tab i starts at y = 26*i; tab
        // 3 starts at y 78.
        EXPECT_EQ(QRect(10, 26 * i, 81, 25), p.tab(i)->geometry());
        EXPECT_EQ(QString(i == 0 ? kSelected : kUnselected), p.tab(i)->styleSheet()) << i;
        // Page i of the stack is the page named in kSymbolTabs[i], so tab index and stack index
        // always agree.
        EXPECT_EQ(p.stack()->widget(i), w.findChild<QWidget*>(kSymbolTabs[i].pageName)) << i;
    }
    // The IPC client is started under the panel's name, without a listener.
    EXPECT_EQ(1, p.ipc.initialised);
    EXPECT_EQ(std::vector<std::string>{"symbolpad"}, p.ipc.names);
    EXPECT_EQ(0, p.ipc.listeners);
    EXPECT_EQ(row({}), w.recentTexts());
}

TEST_F(symbolpadWindow, EveryPageShowsItsTableCellForCell) {
    // The expected number of non-placeholder cells for each tab, in kSymbolTabs order. These are
    // the same numbers as the symbols column in the tables test.
    const int counts[kSymbolTabCount] = {94, 76, 93, 96, 67, 115, 50, 88, 66, 111, 81, 86, 132};
    Panel p;
    for (int i = 0; i < kSymbolTabCount; ++i) {
        SCOPED_TRACE(kSymbolTabs[i].pageName);
        const SymbolTable& table = *kSymbolTabs[i].table;
        auto* page = p.window->findChild<SpecialSymbol*>(kSymbolTabs[i].pageName);
        ASSERT_NE(nullptr, page);
        // Each page keeps its buttons in "gridLayout" inside its child "widget1"; table cell (r,
        // c) sits at grid position (r, c).
        auto* grid = page->findChild<QWidget*>("widget1")->findChild<QGridLayout*>("gridLayout");
        ASSERT_NE(nullptr, grid);
        int shown = 0;
        for (int r = 0; r < table.size(); ++r) {
            for (int c = 0; c < table[r].size(); ++c) {
                auto* b = qobject_cast<QAbstractButton*>(grid->itemAtPosition(r, c)->widget());
                ASSERT_NE(nullptr, b);
                // A placeholder still takes its grid position as a disabled, blank, unstyled
                // button, so the symbols after it in the row stay in their columns.
                if (isSymbolPlaceholder(table[r][c])) {
                    EXPECT_FALSE(b->isEnabled());
                    EXPECT_TRUE(b->text().isEmpty());
                    EXPECT_TRUE(b->styleSheet().isEmpty());
                } else {
                    ++shown;
                    EXPECT_TRUE(b->isEnabled());
                    // Shown text goes through recentrow::displayText, the same conversion the row
                    // uses, so a page button and a row place holding one symbol show the same
                    // text.
                    EXPECT_EQ(recentrow::displayText(table[r][c]), b->text());
                    // The page's style template filled with this cell's border rules, which drop
                    // lines shared with a neighbouring symbol.
                    EXPECT_EQ(SpecialSymbol::toolBtn_sytle.arg(symbolCellBorders(table, r, c)),
                              b->styleSheet());
                }
            }
        }
        EXPECT_EQ(counts[i], shown);
        int cells = 0;
        for (const auto& r : table) cells += r.size();
        EXPECT_EQ(cells, grid->count());  // one button per cell, placeholders included
    }
    // The half-width ampersand shows as "&&" (one "&" on screen); the full-width one as itself.
    EXPECT_NE(nullptr, p.pageButton("&&"));
    EXPECT_NE(nullptr, p.pageButton(QString::fromUtf8("＆")));
}

TEST_F(symbolpadWindow, AnyMouseButtonSwitchesTheTab) {
    // A fresh Panel for each button, so every pass starts on tab 0.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        Panel p;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button, button, Qt::NoModifier);
        QApplication::sendEvent(p.tab(3), &press);
        EXPECT_EQ(3, p.window->currentTab());
        EXPECT_EQ(3, p.stack()->currentIndex());
        EXPECT_EQ(QString(kSelected), p.tab(3)->styleSheet());
        EXPECT_EQ(QString(kUnselected), p.tab(0)->styleSheet());
        // The selected tab again changes nothing; releases and moves switch nothing.
        QApplication::sendEvent(p.tab(3), &press);
        // The release carries NoButton as its held buttons, as Qt reports after a release. It goes
        // to tab 5 to show that only presses select.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p.tab(5), &release);
        EXPECT_EQ(3, p.stack()->currentIndex());
        EXPECT_EQ(QString(kSelected), p.tab(3)->styleSheet());
    }
}

TEST_F(symbolpadWindow, OnlyTheLeftButtonDragsTheWindow) {
    Panel p;
    MainWindow& w = *p.window;
    w.move(100, 100);
    // Events carry both local and global positions, and the window's position follows the global
    // ones.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(w.mapFromGlobal(global)), QPointF(global), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    };
    send(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton);  // before any press
    EXPECT_EQ(QPoint(100, 100), w.pos());
    // A right press starts no drag, so the move that follows leaves the window where it was.
    send(QEvent::MouseButtonPress, QPoint(150, 150), Qt::RightButton);
    send(QEvent::MouseMove, QPoint(250, 250), Qt::NoButton);
    EXPECT_EQ(QPoint(100, 100), w.pos());
    send(QEvent::MouseButtonPress, QPoint(110, 120), Qt::LeftButton);  // offset (10, 20)
    send(QEvent::MouseMove, QPoint(400, 300), Qt::LeftButton);
    // The window keeps the press offset from its corner. The press at global (110,120) with the
    // corner at (100,100) gives (10,20), so a move to (400,300) puts the corner at (390,280).
    EXPECT_EQ(QPoint(390, 280), w.pos());
    send(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::LeftButton);
    // After the left release, moves without a held button no longer drag.
    send(QEvent::MouseMove, QPoint(500, 500), Qt::NoButton);
    EXPECT_EQ(QPoint(390, 280), w.pos());
}

// One step of a row case.
struct Step {
    // Page clicks a page button by shown text, Row clicks a row place, Clear and Close click the
    // window's buttons, and Quit emits the application's aboutToQuit.
    enum Kind { Page, Row, Clear, Close, Quit } kind;
    const char* shown = "";  // Page: the button text
    int place = 0;           // Row: the place clicked
};
Step page(const char* shown) { return {Step::Page, shown, 0}; }
Step place(int i) { return {Step::Row, "", i}; }
const Step kClear{Step::Clear};
const Step kClose{Step::Close};
const Step kQuit{Step::Quit};

// A stored row of seventeen symbols separated by single blanks; the cases using it expect every
// place filled.
const char kFull[] = "① ② ③ ④ ⑤ ⑥ ⑦ ⑧ ⑨ ⑩ ⒈ ⒉ ⒊ ⒋ ⒌ ⒍ ⒎";

struct RowCase {
    const char* name;
    const char* stored;  // nullptr: no file
    std::vector<Step> steps;
    QStringList row;                // the row afterwards, as shown
    std::vector<std::string> sent;  // the "str" of every commit
    const char* storedAfter;        // nullptr: not checked
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// Each case builds a whole window, its thirteen pages of styled buttons, which
// takes a busy machine seconds: ctest gives every case a process of its own.
const RowCase kRowCases[] = {
    {"first use", nullptr, {page("①")}, row({"①"}), {"①"}, nullptr},
    {"a move from place 5",
     kFull,
     {page("⑥")},
     row({"⑥", "①", "②", "③", "④", "⑤", "⑦", "⑧", "⑨", "⑩", "⒈", "⒉", "⒊", "⒋", "⒌", "⒍", "⒎"}),
     {"⑥"},
     nullptr},
    {"a row place commits and moves to the front",
     kFull,
     {place(5)},
     row({"⑥", "①", "②", "③", "④", "⑤", "⑦", "⑧", "⑨", "⑩", "⒈", "⒉", "⒊", "⒋", "⒌", "⒍", "⒎"}),
     {"⑥"},
     nullptr},
    {"an 18th symbol drops the last",
     kFull,
     {page("壹")},
     row({"壹", "①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩", "⒈", "⒉", "⒊", "⒋", "⒌", "⒍"}),
     {"壹"},
     nullptr},
    {"already first: unchanged but still sent",
     "① ②",
     {page("①"), place(0)},
     row({"①", "②"}),
     {"①", "①"},
     nullptr},
    {"& shown &&, sent &, stored &",
     nullptr,
     {page("&&"), page("①"), place(1), kClose},
     row({"&&", "①"}),
     {"&", "①", "&"},
     "& ①"},
    {"a stored & comes back as &&", "& ＆", {}, row({"&&", "＆"}), {}, nullptr},
    {"the full-width ＆ is its own symbol",
     nullptr,
     {page("＆"), page("&&")},
     row({"&&", "＆"}),
     {"＆", "&"},
     nullptr},
    {"an empty place does nothing", "①", {place(3)}, row({"①"}), {}, nullptr},
    {"clear then close stores empty", "① ②", {kClear, kClose}, row({}), {}, ""},
    {"clear keeps the file until closing", "① ②", {kClear}, row({}), {}, "① ②"},
    {"a stored row with duplicates keeps the first occurrence", "① ② ①", {}, row({"①", "②"}), {}, nullptr},
    {"more than 17 keeps the first 17",
     "① ② ③ ④ ⑤ ⑥ ⑦ ⑧ ⑨ ⑩ ⒈ ⒉ ⒊ ⒋ ⒌ ⒍ ⒎ ⒏ ⒐",
     {kClose},
     row({"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩", "⒈", "⒉", "⒊", "⒋", "⒌", "⒍", "⒎"}),
     {},
     kFull},
    {"blanks around and between are skipped", "  ①   ② ", {}, row({"①", "②"}), {}, nullptr},
    {"closing stores the row in order",
     nullptr,
     {page("①"), page("②"), page("③"), kClose},
     row({"③", "②", "①"}),
     {"①", "②", "③"},
     "③ ② ①"},
    {"quitting stores the row too", "①", {page("④"), kQuit}, row({"④", "①"}), {"④"}, "④ ①"},
};

// Reuses the window fixture's SetUp so that closing in a case does not quit the application.
class symbolpadRecentRow : public symbolpadWindow, public testing::WithParamInterface<RowCase> {};

TEST_P(symbolpadRecentRow, RecentlyUsedRow) {
    const RowCase& c = GetParam();
    Panel p(c.stored);
    for (const Step& s : c.steps) {
        switch (s.kind) {
            case Step::Page: {
                QAbstractButton* b = p.pageButton(QString::fromUtf8(s.shown));
                ASSERT_NE(nullptr, b) << s.shown;
                b->click();
                break;
            }
            case Step::Row:
                // Empty places are clicked too; "an empty place does nothing" expects no commit
                // and no change.
                p.rowButton(s.place)->click();
                break;
            case Step::Clear:
                p.window->findChild<QAbstractButton*>("SymbolClear")->click();
                break;
            case Step::Close:
                // Close clicks SymbolCancel; the cases that close expect the row in the file
                // afterwards.
                p.window->findChild<QAbstractButton*>("SymbolCancel")->click();
                break;
            case Step::Quit:
                // Invoking the signal by name with a direct connection emits aboutToQuit
                // synchronously, so its receivers run before the checks below, without stopping
                // the application.
                ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
                break;
        }
    }
    EXPECT_EQ(c.row, p.window->recentTexts());
    // committed() lists each commit's "str" in order, repeats included; "already first" expects ①
    // twice.
    EXPECT_EQ(c.sent, p.ipc.committed());
    // Every message sent is a plain commit under the panel's name, carrying one parameter and no
    // data, response or error.
    for (const ImeParamsBody& b : p.ipc.sent) {
        EXPECT_EQ("symbolpad", b.clientname);
        EXPECT_EQ("commit", b.command);
        EXPECT_EQ(1u, b.params.size());
        EXPECT_TRUE(b.data.empty());
        EXPECT_FALSE(b.response);
        EXPECT_EQ(0, b.errcode);
        EXPECT_TRUE(b.errstr.empty());
        EXPECT_FALSE(b.flag);
    }
    if (c.storedAfter) {
        EXPECT_EQ(QString::fromUtf8(c.storedAfter), p.stored());
    }
}

// "already first: unchanged ..." -> "AlreadyFirstUnchanged...": the ASCII words capitalised.
std::string rowCaseName(const testing::TestParamInfo<RowCase>& info) {
    std::string name;
    bool wordStart = true;
    for (const char* ch = info.param.name; *ch; ++ch) {
        // The cast keeps UTF-8 bytes above 127 from reaching isalnum as negative values; in the C
        // locale those bytes count as not alphanumeric, so they are dropped.
        const bool alnum = std::isalnum(static_cast<unsigned char>(*ch)) != 0;
        if (alnum) name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*ch))) : *ch;
        wordStart = !alnum;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, symbolpadRecentRow, testing::ValuesIn(kRowCases), rowCaseName);

TEST_F(symbolpadWindow, CloseButtonClosesTheWindow) {
    Panel p;
    // The window is shown first so that the close button's hiding can be observed.
    p.window->show();
    ASSERT_TRUE(p.window->isVisible());
    p.window->findChild<QAbstractButton*>("SymbolCancel")->click();
    EXPECT_FALSE(p.window->isVisible());
}

// The centre of w's own rectangle, mapped into the window's coordinates.
QPoint centreIn(QWidget* window, QWidget* w) { return w->mapTo(window, w->rect().center()); }

// Where an end-to-end test clicks, with the title bar hidden as the program
// shows the window; also a screenshot to look at once. Offscreen, from the
// window's top-left corner (the program centres the 580x493 window on the
// screen; it bypasses the window manager, WM_CLASS "symbolpad"):
//   tab "数字序号"   label_szxh          centre  52,143
//   symbol ①        "toolButton" in xzxhWidget, text "①"   centre 168,125
//   close button    SymbolCancel        centre 554,19  (rect 545,10 20x20)
//   row place 0     RectSymBtn1_0       centre  32,74
// The test writes the measured values to symbolpad/symbolpad-click-targets.txt
// and the picture to symbolpad/symbolpad-window.png in the build tree.
TEST_F(symbolpadWindow, ClickTargetsAndScreenshot) {
    // The stored row holds both ampersands, so the screenshot shows how each one is drawn in the
    // row.
    Panel p("① ＆ &");
    MainWindow& w = *p.window;
    w.show();
    w.titlebar()->hide();
    // Lets the show and the title bar's hide take effect in the layout before any geometry is
    // read.
    QCoreApplication::processEvents();
    QWidget* central = w.findChild<QWidget*>("centralWidget");
    // The central widget sits at the window's origin, so positions measured from the window match
    // the program's layout without a title bar.
    EXPECT_EQ(QPoint(0, 0), central->mapTo(&w, QPoint(0, 0)));

    QWidget* close = w.findChild<QWidget*>("SymbolCancel");
    EXPECT_EQ(QRect(545, 10, 20, 20), QRect(close->mapTo(&w, QPoint(0, 0)), close->size()));
    QWidget* tab1 = p.tab(1);
    // The label's own geometry (10,26) is relative to its parent; mapped into the window it lands
    // at (12,131).
    EXPECT_EQ(QRect(12, 131, 81, 25), QRect(tab1->mapTo(&w, QPoint(0, 0)), tab1->size()));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Switches to tab 1 so that its page, and the ① button on it, become visible before being
    // measured.
    QApplication::sendEvent(tab1, &press);
    QCoreApplication::processEvents();
    QAbstractButton* one = p.pageButton(QString::fromUtf8("①"));
    ASSERT_TRUE(one->isVisible());
    const QRect oneRect(one->mapTo(&w, QPoint(0, 0)), one->size());
    QWidget* rowFirst = p.rowButton(0);
    const QRect rowRect(rowFirst->mapTo(&w, QPoint(0, 0)), rowFirst->size());
    // ① is in the second cell of the first page row; the row sits above the pages.
    EXPECT_TRUE(QRect(121, 111, 429, 359).contains(oneRect)) << oneRect.x() << "," << oneRect.y();
    EXPECT_TRUE(QRect(10, 50, 521, 41).contains(rowRect));

    const QString dir = QString(KESTIME_BINARY_DIR) + "/symbolpad";
    QDir().mkpath(dir);
    // grab() renders the widget into a pixmap even on the offscreen platform.
    EXPECT_TRUE(w.grab().save(dir + "/symbolpad-window.png"));
    QFile notes(dir + "/symbolpad-click-targets.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&notes);
    // Written as UTF-8 so the Chinese tab name and ① are readable in the notes.
    out.setCodec("UTF-8");
    // One line per widget: label, object name, rectangle and centre, all relative to the window's
    // top-left corner.
    auto line = [&](const char* what, QWidget* widget) {
        const QRect r(widget->mapTo(&w, QPoint(0, 0)), widget->size());
        const QPoint c = centreIn(&w, widget);
        out << QString::fromUtf8(what) << " " << widget->objectName() << " rect " << r.x() << "," << r.y()
            << " " << r.width() << "x" << r.height() << " centre " << c.x() << "," << c.y() << "\n";
    };
    out << "window 580x493, positions from its top-left corner\n";
    line("tab 1 (数字序号)", tab1);
    line("symbol ① on tab 1", one);
    line("close button", close);
    line("recently used place 0", rowFirst);
    line("clear button", w.findChild<QWidget*>("SymbolClear"));
}

}  // namespace
