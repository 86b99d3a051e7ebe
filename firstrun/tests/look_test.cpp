// What the wizard shows, state by state: every text of the window, its close
// confirmation and the scheme chooser fits, shows no markup and has glyphs.
#include <gtest/gtest.h>

#include <DTitlebar>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>

#include "dialog.h"
#include "firstrun_test_env.h"
#include "kestime_test_paths.h"
#include "modal_text_check.h"
#include "widget.h"
#include "widget_text_check.h"

namespace {

class QuietWidget : public Widget {
protected:
    void quitApplication() override {}
};

void press(QWidget& w, const char* name) { w.findChild<QAbstractButton*>(name)->click(); }

void goToStep(QWidget& w, int step) {
    for (int i = 0; i < step; ++i) press(w, "pb_n");
}

struct LookCase {
    const char* name;
    // Brings the shown window into the state and returns the problems seen.
    std::function<std::vector<textcheck::TextProblem>(QuietWidget&)> look;
};

// Where the state being checked is saved as a picture, for a person to look at.
QString& screenshot() {
    static QString path;
    return path;
}

std::vector<textcheck::TextProblem> windowAt(QuietWidget& w, int step, const char* choice = nullptr) {
    if (choice) press(w, choice);
    goToStep(w, step);
    QApplication::processEvents();
    w.grab().save(screenshot());
    return textcheck::checkWidgetTexts(&w);
}

const LookCase kLooks[] = {
    {"Step0", [](QuietWidget& w) { return windowAt(w, 0); }},
    {"Step1Pinyin", [](QuietWidget& w) { return windowAt(w, 1); }},
    {"Step1DoublePinyin",
     [](QuietWidget& w) {
         goToStep(w, 1);
         return windowAt(w, 0, "radioButton_7");
     }},
    {"Step1Wubi", [](QuietWidget& w) { return windowAt(w, 1, "radioButton_2"); }},
    {"Step2", [](QuietWidget& w) { return windowAt(w, 2); }},
    {"Step3Finish", [](QuietWidget& w) { return windowAt(w, 3); }},
    {"CloseConfirmation",
     [](QuietWidget& w) {
         bool shown = false;
         auto problems =
             textcheck::checkModalDialog([&] { press(w, "pushButton_close"); }, &shown, screenshot());
         EXPECT_TRUE(shown);
         return problems;
     }},
    {"SchemeChooser",
     [](QuietWidget& w) {
         goToStep(w, 1);
         press(w, "radioButton_7");
         bool shown = false;
         auto problems = textcheck::checkModalDialog([&] { press(w, "pushButton_5"); }, &shown, screenshot());
         EXPECT_TRUE(shown);
         return problems;
     }},
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class firstrunLook : public testing::TestWithParam<LookCase> {};

TEST_P(firstrunLook, EveryTextFitsAndIsDrawn) {
    const QString folder = QString(KESTIME_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    screenshot() = folder + "/firstrun-look-" + GetParam().name + ".png";
    auto w = std::make_unique<QuietWidget>();
    w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint);
    w->show();
    w->titlebar()->hide();
    QApplication::processEvents();
    const auto problems = GetParam().look(*w);
    EXPECT_TRUE(problems.empty()) << textcheck::describe(problems).toStdString();
}

INSTANTIATE_TEST_SUITE_P(States, firstrunLook, testing::ValuesIn(kLooks),
                         [](const testing::TestParamInfo<LookCase>& info) { return info.param.name; });

// The hidden initials row leaves no empty band between the habits and 模糊音.
TEST(firstrunLayout, FuzzySectionFollowsTheHabitsRow) {
    QuietWidget w;
    w.show();
    goToStep(w, 1);
    QWidget* habits = w.findChild<QWidget*>("radioButton_6");
    QWidget* fuzzy = w.findChild<QWidget*>("label_28");
    EXPECT_LE(fuzzy->geometry().top() - habits->geometry().bottom(), 40);
}

}  // namespace
