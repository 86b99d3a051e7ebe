// The window frame: size and navigation, the search hookup, the shortcut
// boxes' conflict flow, the navigation labels' looks, the "login" start-up and
// the input-method manager button. Screenshots of the pages and the click
// targets of the end-to-end test are left in the build tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "accountpage.h"
#include "appbuttonlabel.h"
#include "kestime_test_paths.h"
#include "mainwindow.h"
#include "navigation.h"
#include "own_process_case.h"
#include "prefcenter_test_env.h"
#include "shortcutcombobox.h"
#include "startup.h"
#include "test_support.h"

using namespace prefcentertest;

namespace {

// Makes the protected eventFilter public so the tests can hand it events they build themselves and
// read whether it consumed them.
class TestWindow : public MainWindow {
public:
    using MainWindow::eventFilter;
};

// Looks the label up by the object name in the page table, so a renamed label gives null here
// rather than the wrong widget.
AppButtonLabel* navLabel(QWidget& window, int page) {
    return window.findChild<AppButtonLabel*>(prefcenter::pageEntry(page).label);
}

// Takes the first visible page widget in table order as the shown page and returns null when none
// is visible.
QWidget* shownPage(QWidget& window) {
    for (int i = 0; i < prefcenter::kPageCount; ++i) {
        QWidget* page = window.findChild<QWidget*>(prefcenter::pageEntry(i).widget);
        if (page && page->isVisible()) return page;
    }
    return nullptr;
}

// The selected look is recognised only by the blue background in the label's stylesheet; the
// unselected look uses a different colour.
bool selectedLook(AppButtonLabel* label) { return label->styleSheet().contains("#1987F6"); }

}  // namespace

// The size is fixed because minimum and maximum both equal the shown size, and the seven labels
// start at page 0 with only that one selected.
TEST(prefcenterFrame, SizeColumnsAndSevenEntries) {
    MainWindow window;
    window.show();
    EXPECT_EQ(window.size(), QSize(666, 462));
    EXPECT_EQ(window.minimumSize(), QSize(666, 462));
    EXPECT_EQ(window.maximumSize(), QSize(666, 462));
    EXPECT_EQ(window.windowTitle(), "塔文输入法设置");
    const char* captions[] = {"基本设置", "词库设置", "快捷键设置", "语音设置",
                              "拼音设置", "五笔设置", "用户账号"};
    for (int i = 0; i < 7; ++i) {
        AppButtonLabel* label = navLabel(window, i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(captions[i]));
        // Labels sit 40 px apart but are 44 px tall, so neighbours overlap by 4 px; label 6, for
        // example, starts at y = 100 + 40·6 = 340.
        EXPECT_EQ(label->geometry(), QRect(0, 100 + 40 * i, 167, 44));
        EXPECT_EQ(label->pageIndex, i);
        EXPECT_EQ(selectedLook(label), i == 0);
    }
    // At start the result tree of the search stays hidden while the search line shows.
    EXPECT_FALSE(window.findChild<QTreeWidget*>("treeWidget")->isVisible());
    EXPECT_TRUE(window.findChild<QLineEdit*>("lineEdit")->isVisible());
    EXPECT_EQ(window.findChild<QPushButton*>("pushButton_4")->text(), "恢复本页默认");
    // The first page's widget is named plainly "widget"; later pages carry the suffix _2 to _7.
    EXPECT_EQ(shownPage(window)->objectName(), "widget");
    // What the program does not offer is hidden.
    for (const char* name :
         {"label_21",      "radioButton",   "radioButton_2", "radioButton_3",  "checkBox_2",
          "pushButton_8",  "pushButton_9",  "pushButton_15", "pushButton_16",  "pushButton_17",
          "label_23",      "radioButton_4", "radioButton_5", "label_24",       "checkBox_6",
          "radioButton_8", "checkBox_20",   "label_31",      "radioButton_10", "radioButton_13",
          "pushButton_7",  "checkBox_27"}) {
        // The assertion comes first, so a renamed widget fails with its name instead of
        // dereferencing null.
        QWidget* w = window.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isHidden()) << name;
    }
    // The two shown widgets take the places of two hidden ones.
    EXPECT_EQ(window.findChild<QWidget*>("label_25")->pos(), window.findChild<QWidget*>("label_23")->pos());
    EXPECT_EQ(window.findChild<QWidget*>("comboBox")->pos(),
              window.findChild<QWidget*>("radioButton_4")->pos());
}

TEST(prefcenterNavigation, PressSwitchesPagesAndLooks) {
    TestWindow window;
    window.show();
    // The clear button is disabled first, so the test can see the label press enable it again.
    auto* clear = window.findChild<QPushButton*>("pushButton_2");
    clear->setEnabled(false);
    QTest::mousePress(navLabel(window, 2), Qt::LeftButton);
    EXPECT_EQ(window.currentPage(), 2);
    // Page indexes count from 0 while page widget names count from 2 upward, so page 2 shows
    // "widget_3".
    EXPECT_EQ(shownPage(window)->objectName(), "widget_3");
    EXPECT_TRUE(selectedLook(navLabel(window, 2)));
    EXPECT_FALSE(selectedLook(navLabel(window, 0)));
    EXPECT_TRUE(clear->isEnabled());
    // Any button counts.
    QTest::mousePress(navLabel(window, 5), Qt::RightButton);
    EXPECT_EQ(window.currentPage(), 5);
    EXPECT_EQ(shownPage(window)->objectName(), "widget_6");

    // The current page's label: nothing changes and the press is not consumed.
    clear->setEnabled(false);
    // The event is built by hand because eventFilter is called directly; its position plays no
    // part.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A press on the current page's label returns false, and the clear button staying disabled
    // shows that no switch took place.
    EXPECT_FALSE(window.eventFilter(navLabel(window, 5), &press));
    EXPECT_FALSE(clear->isEnabled());
    // A press on another page's label returns true, and page 1 ("widget_2") is shown.
    EXPECT_TRUE(window.eventFilter(navLabel(window, 1), &press));
    EXPECT_EQ(shownPage(window)->objectName(), "widget_2");
    // Other events pass.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // A release is passed on and does not switch pages, so only presses navigate.
    EXPECT_FALSE(window.eventFilter(navLabel(window, 3), &release));
    EXPECT_EQ(window.currentPage(), 1);
    // Out-of-range looks do nothing.
    window.setMenuStyle(7, false);
    window.setMenuStyle(-1, true);
}

// Search entries name pages by their search titles, which can differ from the label captions. Page
// 2's caption, passed as a search entry, therefore switches nothing, and neither does an entry
// that names no page.
TEST(prefcenterNavigation, SearchResultShowsThePageByItsSearchTitle) {
    MainWindow window;
    window.show();
    auto* clear = window.findChild<QPushButton*>("pushButton_2");
    clear->setEnabled(false);
    window.searchItemClicked("按键设置-->减号等号");
    EXPECT_EQ(window.currentPage(), 2);
    EXPECT_EQ(shownPage(window)->objectName(), "widget_3");
    EXPECT_FALSE(clear->isEnabled());  // only a label press enables it again
    window.searchItemClicked("快捷键设置");
    EXPECT_EQ(window.currentPage(), 2);
    window.searchItemClicked("没有找到匹配项");
    EXPECT_EQ(window.currentPage(), 2);
    window.searchItemClicked("按键设置");  // already current: shown again
    EXPECT_EQ(window.currentPage(), 2);
    EXPECT_TRUE(selectedLook(navLabel(window, 2)));
    // A title followed by "-->" and a field still reaches page 6, and page 2's label loses the
    // selected look.
    window.searchItemClicked("用户账号-->账号名");
    EXPECT_EQ(window.currentPage(), 6);
    EXPECT_FALSE(selectedLook(navLabel(window, 2)));
}

TEST(prefcenterNavigation, DraggingKeepsTheGrabOffset) {
    MainWindow window;
    window.show();
    window.move(100, 100);
    const QPoint start = window.pos();
    // Each event carries a local and a screen position, and the window moves by the screen
    // position only.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(start + QPoint(10, 10)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &right);
    QMouseEvent move1(QEvent::MouseMove, QPointF(40, 40), QPointF(start + QPoint(40, 40)), Qt::NoButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move1);
    EXPECT_EQ(window.pos(), start);  // a right press does not start dragging

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 30), QPointF(start + QPoint(20, 30)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    // A left press starts dragging and shows the closed-hand cursor.
    EXPECT_EQ(window.cursor().shape(), Qt::ClosedHandCursor);
    QMouseEvent move2(QEvent::MouseMove, QPointF(20, 30), QPointF(start + QPoint(70, 55)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move2);
    // The window keeps the grab offset: the screen point (170,155) minus the local (20,30) gives
    // (150,125), which is start + (50,25).
    EXPECT_EQ(window.pos(), start + QPoint(50, 25));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 30), QPointF(start + QPoint(70, 55)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
    // The release ends dragging and restores the arrow cursor.
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    QMouseEvent move3(QEvent::MouseMove, QPointF(20, 30), QPointF(start + QPoint(200, 200)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move3);
    // With no drag active, a move leaves the window where the release left it.
    EXPECT_EQ(window.pos(), start + QPoint(50, 25));
}

// The close button quits the application, after which no event loop of the
// process runs again: the case has a process of its own.
TEST(prefcenterFrame, MinimiseAndClose) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    MainWindow window;
    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>("pushButton_min"), Qt::LeftButton);
    // The state is tested as a bit because other state flags may be set along with minimized.
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    // The close button ends the program's event loop. Run as the program runs
    // it, the loop also leaves no quit behind that would end the next test's
    // dialogs at once when the tests run in one process.
    QTimer deadEnd;  // a dead end, not a timing
    // If closing fails to end the loop, the timer ends it with 1 after 20 s, so the check fails
    // instead of hanging.
    deadEnd.setSingleShot(true);
    QObject::connect(&deadEnd, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadEnd.start(20000);
    // The click is posted with no delay, so it runs only once exec below has started the loop it
    // must end.
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(window.findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    });
    // 0 comes from the close button; 1 means the dead-end timer fired.
    EXPECT_EQ(QApplication::exec(), 0);
}

// The icon file follows pageIndex + 1. With pageIndex 2, false gives the selected "3_1.png" on
// blue and true gives the plain "3.png" on grey.
TEST(prefcenterNavigationLabel, LooksNameTheIconOfItsPage) {
    AppButtonLabel label;
    label.pageIndex = 2;
    label.setCustomStyle(false);
    EXPECT_TRUE(label.iconButton()->styleSheet().contains("url(:/res/3_1.png)"));
    EXPECT_EQ(label.styleSheet(), "QLabel{font:10pt; color:#FFFFFF;background-color:#1987F6;}");
    label.setCustomStyle(true);
    EXPECT_TRUE(label.iconButton()->styleSheet().contains("url(:/res/3.png)"));
    EXPECT_EQ(label.styleSheet(), "QLabel{font:10pt; color:#666666;background-color:#EFF2F7;}");
    // The 14 px icon sits at x = 40, and the 65 px left margin starts the text just past it.
    EXPECT_EQ(label.iconButton()->geometry(), QRect(40, 16, 14, 14));
    EXPECT_EQ(label.contentsMargins(), QMargins(65, 0, 0, 0));
    EXPECT_TRUE(label.hasMouseTracking());
}

TEST(prefcenterPictures, EveryPictureTheWindowNamesIsCompiledIn) {
    MainWindow window;  // registers the resources
    QStringList names{"menu_logo", "min", "close", "close_red", "im", "cike", "user", "upload", "download"};
    // Each page has two pictures, "n" and "n_1", for n from 1 to 7.
    for (int i = 1; i <= 7; ++i) names << QString::number(i) << QString("%1_1").arg(i);
    for (const QString& name : names) {
        QImage image(":/res/" + name + ".png");
        EXPECT_FALSE(image.isNull()) << name.toStdString();
    }
    EXPECT_EQ(QImage(":/res/menu_logo.png").size(), QSize(90, 20));
    EXPECT_EQ(QImage(":/res/1.png").size(), QSize(14, 14));
}

// ---- shortcut boxes ----

namespace {

// Pairs the five shortcut boxes with their warning labels by index; that index is also the box's
// slot in ShortcutComboBox::g_shortcut_value.
struct Boxes {
    explicit Boxes(MainWindow& w) {
        const char* names[] = {"comboBox_3", "comboBox_4", "comboBox_5", "comboBox_6", "comboBox_7"};
        const char* warnings[] = {"label_10", "label_11", "label_12", "label_13", "label_14"};
        for (int i = 0; i < 5; ++i) {
            box[i] = w.findChild<ShortcutComboBox*>(names[i]);
            warning[i] = w.findChild<QLabel*>(warnings[i]);
        }
    }
    ShortcutComboBox* box[5];
    QLabel* warning[5];
};

}  // namespace

// The boxes share the letters they hold through one table of the process,
// which the first box of each index fills: every case starts without it.
class prefcenterShortcutBoxes : public testing::Test {
protected:
    // The static table outlives each window, so letters left over from an earlier case would look
    // like conflicts without this clear.
    void SetUp() override { ShortcutComboBox::g_shortcut_value.clear(); }
};

// A fresh file gives the letters Z, X, C, M, N, and each box lists the 26 letters from A to Z.
TEST_F(prefcenterShortcutBoxes, FreshFileShowsLettersAndWritesNothingUntilChanged) {
    MainWindow window;
    Boxes b(window);
    const char* letters[] = {"Z", "X", "C", "M", "N"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b.box[i]->currentText().toStdString(), letters[i]);
        EXPECT_EQ(ShortcutComboBox::g_shortcut_value.value(i).toStdString(), letters[i]);
        EXPECT_EQ(b.box[i]->count(), 26);
        EXPECT_EQ(b.box[i]->itemText(0), "A");
        EXPECT_EQ(b.box[i]->itemText(25), "Z");
        EXPECT_TRUE(b.warning[i]->isHidden());
        EXPECT_EQ(b.warning[i]->text(), "与其他键冲突");
    }
    // The stored value keeps its Ctrl+Alt form until the box changes, because building the window
    // writes nothing.
    EXPECT_EQ(readIni().value("shortcut/speech_shortcut_value"), "Ctrl+Alt+Z");
    b.box[0]->setCurrentText("A");
    // A changed letter is written in the Ctrl+Shift form, and only the changed box's key is
    // rewritten; the next key keeps Ctrl+Alt+X.
    EXPECT_EQ(readIni().value("shortcut/speech_shortcut_value"), "Ctrl+Shift+A");
    EXPECT_EQ(readIni().value("shortcut/input_engine_value"), "Ctrl+Alt+X");
}

TEST_F(prefcenterShortcutBoxes, ConflictWarnsRestoresAndWritesNothing) {
    MainWindow window;
    window.show();
    Boxes b(window);
    const QMap<QString, QString> before = readIni();
    // Z is held by box 0, so box 1 warns, and the table keeps box 1's previous X instead of the
    // new letter.
    b.box[1]->setCurrentText("Z");
    EXPECT_FALSE(b.warning[1]->isHidden());
    EXPECT_TRUE(b.box[1]->warning());
    EXPECT_EQ(ShortcutComboBox::g_shortcut_value.value(1), "X");
    // The restore step after one second: the previous letter again, still nothing written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.box[1]->currentText() == "X"; }, 10000));
    EXPECT_TRUE(b.warning[1]->isHidden());
    EXPECT_FALSE(b.box[1]->warning());
    EXPECT_TRUE(changedKeys(before, readIni()).isEmpty());
}

// C is held by box 2, so box 1 warns; picking the free K during the warning clears it at once,
// writes the key and updates the table.
TEST_F(prefcenterShortcutBoxes, AnotherLetterWithinTheWarningIsCheckedAtOnce) {
    MainWindow window;
    window.show();
    Boxes b(window);
    b.box[1]->setCurrentText("C");
    EXPECT_FALSE(b.warning[1]->isHidden());
    b.box[1]->setCurrentText("K");
    EXPECT_TRUE(b.warning[1]->isHidden());
    EXPECT_FALSE(b.box[1]->warning());
    EXPECT_EQ(readIni().value("shortcut/input_engine_value"), "Ctrl+Shift+K");
    EXPECT_EQ(ShortcutComboBox::g_shortcut_value.value(1), "K");
}

TEST_F(prefcenterShortcutBoxes, SwitchedOffBoxStillHoldsItsLetter) {
    // Switching box 4's feature off does not free its letter N, so box 0 still warns and keeps its
    // file value.
    presetIni({{"shortcut/full_half_angle_enable", "false"}});
    MainWindow window;
    Boxes b(window);
    b.box[0]->setCurrentText("N");
    EXPECT_FALSE(b.warning[0]->isHidden());
    EXPECT_EQ(readIni().value("shortcut/speech_shortcut_value"), "Ctrl+Alt+Z");
}

// Duplicate letters read at start enter the table without a warning, because conflicts are checked
// only when a letter is changed.
TEST_F(prefcenterShortcutBoxes, DuplicateLettersAtStartEnterWithoutWarning) {
    presetIni({{"shortcut/speech_shortcut_value", "Ctrl+Shift+Q"},
               {"shortcut/input_engine_value", "Ctrl+Shift+Q"}});
    MainWindow window;
    Boxes b(window);
    EXPECT_EQ(ShortcutComboBox::g_shortcut_value.value(0), "Q");
    EXPECT_EQ(ShortcutComboBox::g_shortcut_value.value(1), "Q");
    EXPECT_TRUE(b.warning[0]->isHidden());
    EXPECT_TRUE(b.warning[1]->isHidden());
}

TEST_F(prefcenterShortcutBoxes, RestoreDefaultsWritesEvenThroughAConflict) {
    presetIni({{"shortcut/speech_shortcut_value", "Ctrl+Shift+X"},
               {"shortcut/input_engine_value", "Ctrl+Shift+Z"}});
    MainWindow window;
    window.show();
    Boxes b(window);
    // Page 2 is made current first, so pushButton_4 restores that page's defaults.
    window.searchItemClicked("按键设置");
    QTest::mouseClick(window.findChild<QPushButton*>("pushButton_4"), Qt::LeftButton);
    // Box 0 took "Z" while box 1 still held it: warned, yet written.
    EXPECT_FALSE(b.warning[0]->isHidden());
    EXPECT_TRUE(b.warning[1]->isHidden());
    const QMap<QString, QString> ini = readIni();
    EXPECT_EQ(ini.value("shortcut/speech_shortcut_value"), "Ctrl+Shift+Z");
    EXPECT_EQ(ini.value("shortcut/input_engine_value"), "Ctrl+Shift+X");
    // Box 4's default N is written in the Ctrl+Shift form as well.
    EXPECT_EQ(ini.value("shortcut/full_half_angle_value"), "Ctrl+Shift+N");
    // Unlike a conflict the user makes, the restored Z is not rolled back once the warning ends,
    // and the file keeps Ctrl+Shift+Z.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.warning[0]->isHidden(); }, 10000));
    EXPECT_EQ(b.box[0]->currentText(), "Z");
    EXPECT_EQ(readIni().value("shortcut/speech_shortcut_value"), "Ctrl+Shift+Z");
}

TEST_F(prefcenterShortcutBoxes, IndexAboveFourHasNoKey) {
    ShortcutComboBox box;
    box.addItem("A");
    // The index 5 lies past the five boxes and yields an empty settings key; null labels are
    // accepted here.
    box.setIndex(5, nullptr, nullptr);
    EXPECT_TRUE(box.settingsKey().isEmpty());
}

// ---- start-up ----

struct StartCase {
    // page is the page expected to be current, loginActions the number of modal dialogs the closer
    // sees, and dialog the object name of the first one.
    const char* name;
    QStringList args;
    int page;
    int loginActions;
    const char* nickname;  // stored in "nimbo.ini" before the start; null: none
    const char* dialog;    // the modal dialog the login action opens
};

// Closes every modal dialog that opens while it lives, noting their names.
class ModalCloser {
public:
    // A timer fires in any event loop of the thread, including a dialog's exec, so polling every
    // 10 ms can reject a dialog that blocks the window's opening.
    ModalCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The name is recorded before the dialog is rejected, so the test can tell which
                // dialog opened.
                m_seen.append(dialog->objectName());
                dialog->reject();
            }
        });
        m_timer.start(10);
    }
    const QStringList& seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};

// Gives gtest the case name to print in failure messages instead of the struct's raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class prefcenterStartUp : public testing::TestWithParam<StartCase> {};

// A start, as the program's: the service library has read no account before.
TEST_P(prefcenterStartUp, LoginArgumentOpensAccountPageAndLogin) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const StartCase& c = GetParam();
    // With a nickname stored, the login action opens "SureDialog" rather than "UserLoginDialog".
    if (c.nickname) {
        QDir().mkpath(QDir::homePath() + "/.config/tavrin");
        testsupport::writeFile((QDir::homePath() + "/.config/tavrin/nimbo.ini").toStdString(),
                               std::string("[common]\nuid=S1\nnickname=") + c.nickname + "\n");
    }
    // The closer must exist before the window opens, because the login dialog can open while the
    // window is being opened.
    ModalCloser closer;
    std::unique_ptr<MainWindow> window(openMainWindow(c.args));
    EXPECT_EQ(window->currentPage(), c.page);
    EXPECT_EQ(shownPage(*window)->objectName().toStdString(), prefcenter::pageEntry(c.page).widget);
    EXPECT_EQ(closer.seen().size(), c.loginActions) << closer.seen().join(" ").toStdString();
    if (c.loginActions) {
        EXPECT_EQ(closer.seen().value(0).toStdString(), c.dialog);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
}

// "loginx" starts the login like "login" does, while "logi" and any third argument leave page 0
// shown with no dialog.
const StartCase kStarts[] = {
    {"Login", {"prefcenter", "login"}, 6, 1, nullptr, "UserLoginDialog"},
    {"LoginX", {"prefcenter", "loginx"}, 6, 1, nullptr, "UserLoginDialog"},
    {"LoggedIn", {"prefcenter", "login"}, 6, 1, "Bo", "SureDialog"},
    {"TwoArguments", {"prefcenter", "login", "x"}, 0, 0, nullptr, nullptr},
    {"None", {"prefcenter"}, 0, 0, nullptr, nullptr},
    {"ShortPrefix", {"prefcenter", "logi"}, 0, 0, nullptr, nullptr},
};

// Each test name comes from the case name, so the names must stay unique.
INSTANTIATE_TEST_SUITE_P(Arguments, prefcenterStartUp, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// The close button pressed in the moment the "login" start's dialog ends, in
// the dialog's own loop (a click queued behind the login's answer on a busy
// machine): the program's loop ends too, at once.
TEST(prefcenterStartUpClose, CloseAsTheLoginDialogEndsEndsTheProgram) {
    QTimer closer;
    // The dialog is accepted and the close button is clicked in the same callback, while the
    // dialog's own loop is still running.
    QObject::connect(&closer, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->accept();
        // The window is owned by runMainWindow, so it is found among the top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<MainWindow*>(top)) {
                window->findChild<QPushButton*>("pushButton_close")->click();
            }
        }
    });
    closer.start(10);
    QTimer deadEnd;  // ends a loop nobody quits: a failure, not a timing
    deadEnd.setSingleShot(true);
    QObject::connect(&deadEnd, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    deadEnd.start(20000);
    // The close button yields 0; the dead-end timer yields 99.
    EXPECT_EQ(runMainWindow({"prefcenter", "login"}), 0);
}

// ---- the input-method manager ----

TEST(prefcenterManager, StartedOnceWhileRunningAndAgainAfterItEnds) {
    testsupport::TempDir dir;
    const std::string stub = dir.file("fcitx-configtool");
    const std::string log = dir.file("runs.log");
    // The stub appends "run" to the log and then sleeps, so it stays running until it is killed,
    // and the log counts its starts.
    testsupport::writeFile(stub, "#!/bin/sh\necho run >> \"" + log + "\"\nexec sleep 300\n");
    // Without the execute bit, starting the stub would fail.
    chmod(stub.c_str(), 0755);
    // The stub's directory goes first in PATH, so a start by program name finds the stub; a null
    // PATH counts as empty.
    const std::string path = dir.path() + ":" + (getenv("PATH") ? getenv("PATH") : "");
    testsupport::ScopedEnv env("PATH", path.c_str());
    auto runs = [&] { return QString::fromStdString(testsupport::readFile(log)).count("run"); };

    // The window is held by a pointer, so the test can destroy it midway and check that the
    // manager ends with it.
    auto owned = std::make_unique<MainWindow>();
    MainWindow& window = *owned;
    auto* button = window.findChild<QPushButton*>("pushButton");
    EXPECT_EQ(button->text(), "打开输入法管理器");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(window.managerProcess(), nullptr);
    QProcess* manager = window.managerProcess();
    ASSERT_TRUE(manager->waitForStarted(20000));
    // Starting comes before the write to the log, so the test waits until the line appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs() == 1; }, 20000));
    // A press while the manager runs keeps the same QProcess and starts no second run.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.managerProcess(), manager);
    EXPECT_EQ(manager->state(), QProcess::Running);
    manager->kill();
    ASSERT_TRUE(manager->waitForFinished(20000));
    EXPECT_EQ(runs(), 1);  // the second press started nothing
    // Once the manager has ended, a press starts it again on the same QProcess object.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs() == 2; }, 20000));
    EXPECT_EQ(window.managerProcess(), manager);

    // Closing the settings program ends the manager started from it.
    ASSERT_TRUE(manager->waitForStarted(20000));
    const qint64 pid = manager->processId();
    ASSERT_GT(pid, 0);
    // Signal 0 tests only whether the process id exists; -1 after the window is destroyed means no
    // such process remains.
    EXPECT_EQ(::kill(pid_t(pid), 0), 0);
    owned.reset();
    EXPECT_EQ(::kill(pid_t(pid), 0), -1);
}

// ---- what a person and the end-to-end test look at ----

TEST(prefcenterScreens, SaveThePagesAndTheClickTargets) {
    std::unique_ptr<MainWindow> shown(openMainWindow({"prefcenter"}));
    MainWindow& window = *shown;
    // The screenshots go to the build tree under prefcenter/screenshots.
    const QString dir = QString(KESTIME_BINARY_DIR) + "/prefcenter/screenshots";
    QDir().mkpath(dir);
    const char* names[] = {"basic", "dictionary", "shortcut", "speech", "pinyin", "wubi", "account"};
    for (int i = 0; i < 7; ++i) {
        // Each page is reached through its search title, and processing events lets the page lay
        // out and paint before the grab.
        window.searchItemClicked(QString::fromUtf8(prefcenter::pageEntry(i).searchTitle));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(dir + "/" + names[i] + ".png"));
    }
    // Centres in window coordinates, for a test that clicks the real window.
    QFile targets(dir + "/click-targets.txt");
    ASSERT_TRUE(targets.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&targets);
    // The shortcut page is made current, so its widgets are visible where the click test will find
    // them.
    window.searchItemClicked("按键设置");
    for (const char* name : {"label_3", "label_5", "checkBox_4", "pushButton_4", "pushButton_close"}) {
        QWidget* w = window.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr);
        // The centre is mapped into the window's coordinates, and each line reads "name x y".
        const QPoint centre = w->mapTo(&window, w->rect().center());
        out << name << " " << centre.x() << " " << centre.y() << "\n";
    }
    QWidget* minusEquals = window.findChild<QWidget*>("checkBox_4");
    EXPECT_EQ(qobject_cast<QAbstractButton*>(minusEquals)->text(), "减号等号");
    EXPECT_TRUE(minusEquals->isVisible());
}
