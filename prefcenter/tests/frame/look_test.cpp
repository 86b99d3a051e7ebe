// What the settings program shows, state by state: the seven pages logged in
// and out, the search results, and every dialog a user can open (each in the
// states that show other texts, built as the program builds it: same parent,
// same size) pass the text check: every text fits, no markup is shown as
// text, every character has a glyph, every control lies inside its window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <functional>
#include <memory>

#include "appsearchline.h"
#include "celldictdialog.h"
#include "conflictdialog.h"
#include "dialog.h"
#include "kestime_test_paths.h"
#include "lookforpwddialog.h"
#include "mainwindow.h"
#include "modal_text_check.h"
#include "navigation.h"
#include "prefcenter_test_env.h"
#include "startup.h"
#include "test_support.h"
#include "userdictdialog.h"
#include "userlogindialog.h"
#include "userregdialog.h"
#include "useruploaddialog.h"
#include "widget_text_check.h"

namespace {

using textcheck::TextProblem;
using Problems = std::vector<TextProblem>;

// Where the state being checked is saved as a picture, for a person to look at.
QString& screenshot() {
    // A single path shared by the parameterised test, which sets it per case, and by the helpers
    // that save pictures; each case overwrites it before any picture is taken.
    static QString path;
    return path;
}

// The check of a shown widget, with its picture saved.
Problems checked(QWidget* w) {
    // Pending layout and paint events run first, so the picture and the text check both see the
    // widget as laid out.
    QApplication::processEvents();
    w->grab().save(screenshot());
    return textcheck::checkWidgetTexts(w);
}

// A long account name, as the service hands out for a phone number.
const char kNickname[] = "nick-13712345678";

// Writes the account record that the logged-in cases need under the test's home. The test calls
// this before the main window is created.
void logIn() {
    QDir().mkpath(QDir::homePath() + "/.config/tavrin");
    testsupport::writeFile((QDir::homePath() + "/.config/tavrin/nimbo.ini").toStdString(),
                           std::string("[common]\nuid=S1\nnickname=") + kNickname + "\n");
}

// An ASSERT inside a void helper returns only from the helper. The failure is still recorded, and
// no click happens.
void click(QWidget& w, const char* name) {
    auto* button = w.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

void setChecked(QWidget& w, std::initializer_list<const char*> names, bool on) {
    // Names are looked up anywhere in the window, not only in the page that is currently shown.
    for (const char* name : names) w.findChild<QCheckBox*>(name)->setChecked(on);
}

// Moves to the page through its search title, in the same way that clicking a search result does,
// then checks the whole window.
Problems shownPage(MainWindow& w, int page) {
    w.searchItemClicked(QString::fromUtf8(prefcenter::pageEntry(page).searchTitle));
    return checked(&w);
}

// The dialog an action of the window opens, checked while it runs (after
// `prepare`, when given, has brought it into the state to check).
Problems modal(const std::function<void()>& open, const std::function<void(QDialog*)>& prepare = {}) {
    // Without the EXPECT, an action that opened no dialog would produce an empty problem list and
    // pass.
    bool shown = false;
    Problems problems = textcheck::checkModalDialog(open, &shown, screenshot(), prepare);
    EXPECT_TRUE(shown) << "no dialog opened";
    return problems;
}

// Shows the page first so the button is on screen when it is clicked.
Problems modalOnPage(MainWindow& w, int page, const char* button,
                     const std::function<void(QDialog*)>& prepare = {}) {
    w.searchItemClicked(QString::fromUtf8(prefcenter::pageEntry(page).searchTitle));
    return modal([&] { click(w, button); }, prepare);
}

// The double-pinyin scheme chooser as a user opens it: 双拼 chosen on the
// pinyin page, then 双拼方案设定; it is the window's child at its form's size.
// (Names repeat across pages: the controls are looked up in the page itself.)
Problems schemeChooser(MainWindow& w) {
    w.searchItemClicked(QString::fromUtf8(prefcenter::pageEntry(prefcenter::PinyinPage).searchTitle));
    QWidget* page = w.findChild<QWidget*>(prefcenter::pageEntry(prefcenter::PinyinPage).widget);
    click(*page, "radioButton_7");
    return modal([&] { click(*page, "pushButton_3"); },
                 [&w](QDialog* chooser) {
                     EXPECT_NE(qobject_cast<Dialog*>(chooser), nullptr);
                     EXPECT_EQ(chooser->parentWidget(), &w);
                     EXPECT_EQ(chooser->size(), QSize(470, 300));
                 });
}

// Builds the dialog with no parent, shows it, and only then runs prepare, so the state that
// prepare brings about is the state that gets checked.
template <typename D>
Problems shownDialog(const std::function<void(D&)>& prepare = {}) {
    D dialog;
    dialog.show();
    if (prepare) prepare(dialog);
    return checked(&dialog);
}

// One state to check. name is both the test name and the screenshot's file name, loggedIn writes
// the account record before the window opens, and look brings the window into the state and
// returns the problems found.
struct LookCase {
    std::string name;
    bool loggedIn;
    std::function<Problems(MainWindow&)> look;
};

// The same six states are checked for both account forms, with the prefix in front of each name,
// e.g. "Registration" gives "RegistrationCountdown". on_register is given 0 for success and 1 for
// failure.
template <typename D>
std::vector<LookCase> accountFormLooks(const char* prefix) {
    auto named = [prefix](const char* state) { return std::string(prefix) + state; };
    return {
        {named("Form"), false, [](MainWindow&) { return shownDialog<D>(); }},
        {named("Countdown"), false,
         [](MainWindow&) { return shownDialog<D>([](D& d) { d.verify_display(); }); }},
        {named("Errors"), false,
         [](MainWindow&) { return shownDialog<D>([](D& d) { d.on_pushButton_clicked(); }); }},
        {named("TimedOut"), false,
         [](MainWindow&) { return shownDialog<D>([](D& d) { d.register_timeout(); }); }},
        {named("Succeeded"), false,
         [](MainWindow&) { return shownDialog<D>([](D& d) { d.on_register(0); }); }},
        {named("Failed"), false, [](MainWindow&) { return shownDialog<D>([](D& d) { d.on_register(1); }); }},
    };
}

// Built once, when the suite is instantiated; each LookCase later runs against a freshly opened
// window.
std::vector<LookCase> looks() {
    std::vector<LookCase> out;
    const char* pages[] = {"Basic", "Dictionary", "Shortcut", "Speech", "Pinyin", "Wubi", "Account"};
    // The names must follow page indices 0 to 6, because each i is passed to shownPage as the page
    // number.
    for (int i = 0; i < 7; ++i) {
        out.push_back({pages[i], false, [i](MainWindow& w) { return shownPage(w, i); }});
    }
    out.push_back(
        {"AccountLoggedIn", true, [](MainWindow& w) { return shownPage(w, prefcenter::AccountPage); }});
    out.push_back({"SearchResults", false, [](MainWindow& w) {
                       // Types 设置 one character at a time as key presses that carry text, so the
                       // search line reacts as it would to typing.
                       for (const QChar ch : QString::fromUtf8("设置")) {
                           QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                           QApplication::sendEvent(w.searchLine(), &press);
                       }
                       return checked(&w);
                   }});
    out.push_back({"ConflictEditor", false,
                   [](MainWindow& w) { return modalOnPage(w, prefcenter::BasicPage, "pushButton_6"); }});
    out.push_back({"Login", false,
                   [](MainWindow& w) { return modalOnPage(w, prefcenter::AccountPage, "pushButton_11"); }});
    // This is the same button as Login; only the loggedIn flag makes it open the logout
    // confirmation instead.
    out.push_back({"LogoutConfirmation", true,
                   [](MainWindow& w) { return modalOnPage(w, prefcenter::AccountPage, "pushButton_11"); }});
    out.push_back({"BackupConfirmation", true,
                   [](MainWindow& w) { return modalOnPage(w, prefcenter::AccountPage, "pushButton_13"); }});
    out.push_back({"RestoreConfirmation", true,
                   [](MainWindow& w) { return modalOnPage(w, prefcenter::AccountPage, "pushButton_12"); }});
    // All three backup choices are cleared before pressing backup, so the dialog for "nothing
    // chosen" is the one that opens.
    out.push_back({"BackupNothingChosen", true, [](MainWindow& w) {
                       setChecked(w, {"checkBox_28", "checkBox_29", "checkBox_30"}, false);
                       return modalOnPage(w, prefcenter::AccountPage, "pushButton_13");
                   }});
    out.push_back({"ClearUserDictionaryConfirmation", false,
                   [](MainWindow& w) { return modalOnPage(w, prefcenter::DictionaryPage, "pushButton_2"); }});
    out.push_back({"PhraseEditor", false,
                   [](MainWindow& w) { return modalOnPage(w, prefcenter::DictionaryPage, "pushButton_5"); }});
    // After the editor opens, its pushButton_2 is clicked while its fields are still untouched, to
    // reach the state with warnings.
    out.push_back({"PhraseEditorWarnings", false, [](MainWindow& w) {
                       return modalOnPage(w, prefcenter::DictionaryPage, "pushButton_5",
                                          [](QDialog* d) { click(*d, "pushButton_2"); });
                   }});
    out.push_back({"CloudDictionaryBrowser", false, [](MainWindow& w) {
                       return modalOnPage(w, prefcenter::DictionaryPage, "pushButton_19");
                   }});
    out.push_back({"SchemeChooser", false, schemeChooser});
    out.push_back({"BackupWaiting", false, [](MainWindow&) { return shownDialog<UserUploadDialog>(); }});
    out.push_back({"BackupTimedOut", false, [](MainWindow&) {
                       return shownDialog<UserUploadDialog>([](UserUploadDialog& d) { d.upload_timeout(); });
                   }});
    // Appends the six account form states twice, once for registration and once for recovery.
    for (const LookCase& c : accountFormLooks<UserRegDialog>("Registration")) out.push_back(c);
    for (const LookCase& c : accountFormLooks<LookforPwdDialog>("Recovery")) out.push_back(c);
    return out;
}

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class prefcenterLook : public testing::TestWithParam<LookCase> {};

TEST_P(prefcenterLook, EveryTextFitsAndIsDrawn) {
    // Screenshots go to the build tree as look-<case>.png, so each state keeps its own picture.
    const QString folder = QString(KESTIME_BINARY_DIR) + "/prefcenter/screenshots";
    QDir().mkpath(folder);
    screenshot() = folder + "/look-" + QString::fromStdString(GetParam().name) + ".png";
    // The account record is written before the window is opened, so it is in place from the
    // window's start.
    if (GetParam().loggedIn) logIn();
    // A new window for every case, deleted at the end of the case.
    std::unique_ptr<MainWindow> window(openMainWindow({"prefcenter"}));
    QApplication::processEvents();
    const Problems problems = GetParam().look(*window);
    // describe turns the problem list into the failure message.
    EXPECT_TRUE(problems.empty()) << textcheck::describe(problems).toStdString();
}

INSTANTIATE_TEST_SUITE_P(States, prefcenterLook, testing::ValuesIn(looks()),
                         [](const testing::TestParamInfo<LookCase>& info) { return info.param.name; });

}  // namespace

namespace {

// ---- controls and places a person sees ----

struct CloseCase {
    // make returns a new dialog with no parent; the test takes ownership in a unique_ptr.
    const char* name;
    std::function<QDialog*()> make;
};

const CloseCase kCloseCases[] = {
    {"ConflictEditor", [] { return static_cast<QDialog*>(new ConflictDialog); }},
    {"Login", [] { return static_cast<QDialog*>(new UserLoginDialog); }},
    {"Registration", [] { return static_cast<QDialog*>(new UserRegDialog); }},
    {"Recovery", [] { return static_cast<QDialog*>(new LookforPwdDialog); }},
    {"CloudDictionaryBrowser", [] { return static_cast<QDialog*>(new CellDictDialog); }},
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class prefcenterCloseControl : public testing::TestWithParam<CloseCase> {};

// Frameless dialogs: without a close control only Esc would end them.
TEST_P(prefcenterCloseControl, ShownInsideTheFrameAndRejects) {
    std::unique_ptr<QDialog> dialog(GetParam().make());
    dialog->show();
    QApplication::processEvents();
    auto* close = dialog->findChild<QAbstractButton*>("pushButton_close");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    // The dialog's rectangle shrunk by 2 px on each side. A 400x300 dialog gives x 2 to 397 and y
    // 2 to 297, so a button touching the frame fails.
    const QRect inside = dialog->rect().adjusted(2, 2, -2, -2);
    EXPECT_TRUE(inside.contains(QRect(close->mapTo(dialog.get(), QPoint(0, 0)), close->size())));
    // Hit-tests the button's centre, so a widget drawn over the button fails the check; the
    // message names the class and object that is on top.
    QWidget* onTop = dialog->childAt(close->mapTo(dialog.get(), close->rect().center()));
    EXPECT_EQ(onTop, close) << (onTop ? onTop->metaObject()->className() : "nothing") << " "
                            << (onTop ? onTop->objectName().toStdString() : "");
    // A click must both hide the dialog and leave it Rejected, as Esc would.
    close->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, prefcenterCloseControl, testing::ValuesIn(kCloseCases),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// The widget's rectangle in the coordinates of the given ancestor.
QRect placeIn(QWidget* w, QWidget* ancestor) { return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size()); }

TEST(prefcenterLayout, SectionTitlesOfEveryPageStartAtThirty) {
    std::unique_ptr<MainWindow> window(openMainWindow({"prefcenter"}));
    for (int page = 0; page < prefcenter::kPageCount; ++page) {
        QWidget* area = window->findChild<QWidget*>(prefcenter::pageEntry(page).widget);
        // On the dictionary page, titles are measured against dictWidget instead of against the
        // page entry's widget.
        if (page == prefcenter::DictionaryPage) area = window->findChild<QWidget*>("dictWidget");
        for (QLabel* title : area->findChildren<QLabel*>()) {
            // Only visible labels whose style sheet mentions 11pt count as section titles.
            if (!title->styleSheet().contains("11pt") || title->isHidden()) continue;
            EXPECT_EQ(placeIn(title, area).x(), 30) << title->text().toStdString();
        }
    }
}

TEST(prefcenterLayout, CloudTableEndsAboveTheBottomEdge) {
    std::unique_ptr<MainWindow> window(openMainWindow({"prefcenter"}));
    QWidget* content = window->findChild<QWidget*>("dictWidget");
    for (QWidget* child : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isHidden()) continue;
        // bottom() is inclusive, so +1 gives the first row below the child, and at least 10 px
        // must remain. In a 500 px high area, a bottom of 489 passes (490+10=500) and a bottom of
        // 490 fails.
        EXPECT_LE(child->geometry().bottom() + 1 + 10, content->height())
            << child->objectName().toStdString();
    }
}

// The hidden initials row leaves no empty band between the habits and 模糊音.
TEST(prefcenterLayout, FuzzySectionFollowsTheHabitsRow) {
    std::unique_ptr<MainWindow> window(openMainWindow({"prefcenter"}));
    QWidget* page = window->findChild<QWidget*>(prefcenter::pageEntry(prefcenter::PinyinPage).widget);
    QWidget* habits = page->findChild<QWidget*>("radioButton_6");
    QWidget* fuzzy = page->findChild<QWidget*>("label_28");
    // The gap from the bottom of radioButton_6 to the top of label_28 may be at most 40 px.
    EXPECT_LE(placeIn(fuzzy, page).top() - placeIn(habits, page).bottom(), 40);
}

// The last button of the two account forms stands clear of the dialog's frame.
TEST(prefcenterLayout, FormButtonsClearOfTheFrame) {
    for (QDialog* made :
         {static_cast<QDialog*>(new UserRegDialog), static_cast<QDialog*>(new LookforPwdDialog)}) {
        std::unique_ptr<QDialog> dialog(made);
        dialog->show();
        QWidget* button = dialog->findChild<QWidget*>("pushButton");
        // 2 px are allowed for the frame, and bottom()+1 is the first row below the button; at
        // least 8 px must remain. A 400 px dialog with the button's bottom at 389 gives 398-390=8,
        // which just passes.
        EXPECT_GE(dialog->height() - 2 - (placeIn(button, dialog.get()).bottom() + 1), 8)
            << dialog->objectName().toStdString();
    }
}

}  // namespace

namespace {

// Centres in window coordinates of the controls that open the dialogs, for the
// session test that takes their screenshots in the real window.
TEST(prefcenterLook, SaveTheClickTargetsOfTheSessionTest) {
    std::unique_ptr<MainWindow> window(openMainWindow({"prefcenter"}));
    const QString folder = QString(KESTIME_BINARY_DIR) + "/prefcenter/screenshots";
    QDir().mkpath(folder);
    // Truncate, so the file holds only this run's targets.
    QFile targets(folder + "/look-click-targets.txt");
    ASSERT_TRUE(targets.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&targets);
    const struct {
        int page;
        const char* name;
    } controls[] = {
        {prefcenter::BasicPage, "pushButton_6"},      {prefcenter::DictionaryPage, "pushButton_2"},
        {prefcenter::DictionaryPage, "pushButton_5"}, {prefcenter::DictionaryPage, "pushButton_19"},
        {prefcenter::PinyinPage, "radioButton_7"},    {prefcenter::PinyinPage, "pushButton_3"},
        {prefcenter::AccountPage, "pushButton_11"},   {prefcenter::BasicPage, "lineEdit"},
    };
    for (const auto& c : controls) {
        // Shows each control's page first, so the control is visible and mapped to the window.
        window->searchItemClicked(QString::fromUtf8(prefcenter::pageEntry(c.page).searchTitle));
        QApplication::processEvents();
        // Names repeat across pages (the form's numbering): look in the page itself.
        QWidget* area = c.name == std::string("lineEdit")
                            ? window.get()
                            : window->findChild<QWidget*>(prefcenter::pageEntry(c.page).widget);
        QWidget* w = area->findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        // A hidden control has no position that can be clicked, so its centre would be of no use.
        EXPECT_TRUE(w->isVisible()) << c.name;
        // The centre in window coordinates, written as "name x y", one control per line.
        const QPoint centre = w->mapTo(window.get(), w->rect().center());
        out << c.name << " " << centre.x() << " " << centre.y() << "\n";
    }
}

}  // namespace
