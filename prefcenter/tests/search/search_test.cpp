// The settings search in the window: typing lists the hits and shows the
// first hit's page, "没有找到匹配项" follows a miss once the search timer
// fires, a row click switches pages and keeps the list, clearing closes it.
// The timer is fired by hand: no test waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTest>
#include <QTreeWidget>

#include "appbuttonlabel.h"
#include "appsearchline.h"
#include "mainwindow.h"
#include "navigation.h"
#include "searchcontentwidget.h"

namespace {

// Drives a real MainWindow's search line and result list with synthetic key and mouse events. Text
// is sent as key events carrying characters, so Chinese text reaches the line. A hit shows the
// list at once and switches to the first hit's page. A miss only starts the list's single-shot
// search timer, whose timeout signal the tests invoke directly instead of waiting. The fixture
// shows one window and keeps its line and list. Tests needing a clean state per case build their
// own window. Rows are found by exact text and clicked at the centre of their rectangle.
QStringList utf8List(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out.append(QString::fromUtf8(t));
    return out;
}

// Typed one character at a time, as keys carrying text (QTest's own key
// clicks take Latin-1 letters only).
void typeInto(QLineEdit* line, const QString& text) {
    // Each character goes as its own press and release, so the text changes one character at a
    // time. Key_unknown with text lets characters that no key code names be inserted.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(line, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(line, &release);
    }
}

void fireTimer(SearchContentWidget* list) {
    // Fails here if no miss is pending. Invoking the timeout signal runs its connected handler
    // without the 600 ms delay.
    ASSERT_TRUE(list->searchTimer().isActive());
    QMetaObject::invokeMethod(&list->searchTimer(), "timeout");
}

void clickRow(SearchContentWidget* list, const QString& text) {
    // Exactly one row must carry the text. The click goes to the viewport, where the tree draws
    // its items and receives mouse events.
    const QList<QTreeWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(found.first()).center());
}

struct prefcenterSearch : public ::testing::Test {
    void SetUp() override {
        // Showing the window is needed because isVisible is false for children of a hidden window.
        window.show();
        line = window.searchLine();
        list = window.searchResults();
    }
    void type(const char* text) { typeInto(line, QString::fromUtf8(text)); }

    MainWindow window;
    AppSearchLine* line = nullptr;
    SearchContentWidget* list = nullptr;
};

}  // namespace

TEST_F(prefcenterSearch, LineAndListAtRest) {
    EXPECT_EQ(line->objectName(), "lineEdit");
    EXPECT_EQ(line->placeholderText(), QString::fromUtf8("搜索设置项"));
    EXPECT_EQ(line->geometry(), QRect(20, 50, 130, 32));
    EXPECT_EQ(line->textMargins(), QMargins(25, 0, 25, 0));
    EXPECT_EQ(line->findChild<QPushButton*>("searchIcon")->size(), QSize(13, 13));
    EXPECT_EQ(line->clearButton()->size(), QSize(10, 10));
    EXPECT_FALSE(line->clearButton()->isVisible());
    EXPECT_EQ(list->objectName(), "treeWidget");
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(list->isHeaderHidden());
    EXPECT_FALSE(list->searchTimer().isActive());
    EXPECT_TRUE(list->searchTimer().isSingleShot());
    // The interval is in milliseconds.
    EXPECT_EQ(list->searchTimer().interval(), 600);
    // Text set by the program searches nothing; only the clear button shows.
    line->setText(QString::fromUtf8("设置"));
    EXPECT_TRUE(line->clearButton()->isVisible());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(prefcenterSearch, TypingListsTheHitsAndShowsTheFirstPage) {
    // A hit shows the list with no timer pending. A miss leaves the list hidden until the timer
    // fires, then shows one "没有找到匹配项" row. In every case the first row is current and drawn in the
    // given colour, and the page is that of the first row's title. "自定义短语" opens the account page
    // because "用户账号" comes first in key order.
    const struct {
        const char* typed;
        std::initializer_list<const char*> rows;  // after the timer, when it runs
        int page;
        bool timerRuns;
    } cases[] = {
        {"设置",
         {"五笔设置", "基本设置", "基本设置-->默认设置", "基本设置-->独占设置", "拼音设置", "按键设置",
          "词库设置", "语音设置"},
         prefcenter::WubiPage,
         false},
        {"自定义短语",
         {"用户账号-->自定义短语", "词库设置-->自定义短语", "词库设置-->添加自定义短语"},
         prefcenter::AccountPage,
         false},
        {"特殊习惯", {"五笔设置-->特殊习惯", "拼音设置-->特殊习惯"}, prefcenter::WubiPage, false},
        {"Z=ZH", {"拼音设置-->z=zh"}, prefcenter::PinyinPage, false},
        {"eng", {"拼音设置-->en=eng"}, prefcenter::PinyinPage, false},
        {"快捷键", {"没有找到匹配项"}, prefcenter::BasicPage, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new window per case means no earlier list, timer or page carries over.
        MainWindow fresh;
        fresh.show();
        typeInto(fresh.searchLine(), QString::fromUtf8(c.typed));
        SearchContentWidget* results = fresh.searchResults();
        EXPECT_EQ(results->searchTimer().isActive(), c.timerRuns);
        if (c.timerRuns) {
            EXPECT_FALSE(results->isVisible());
            fireTimer(results);
        }
        EXPECT_TRUE(results->isVisible());
        EXPECT_EQ(results->shownRows(), utf8List(c.rows));
        EXPECT_EQ(results->currentItem(), results->topLevelItem(0));
        EXPECT_EQ(results->topLevelItem(0)->foreground(0).color(), QColor(42, 42, 42));
        EXPECT_EQ(fresh.currentPage(), c.page);
        EXPECT_TRUE(fresh.searchLine()->clearButton()->isVisible());
        // The "没有找到匹配项" row switches nothing.
        if (c.timerRuns) {
            clickRow(results, QString::fromUtf8("没有找到匹配项"));
            EXPECT_EQ(fresh.currentPage(), c.page);
            EXPECT_TRUE(results->isVisible());
        }
    }
}

TEST_F(prefcenterSearch, AMissKeepsTheOldHitsUntilTheTimerFires) {
    type("设置");
    const QStringList hits = list->shownRows();
    ASSERT_EQ(hits.size(), 8);
    // This makes "设置x", a miss. The earlier eight rows stay until the timer fires, and the page
    // chosen by the hit also stays afterwards.
    type("x");
    EXPECT_EQ(list->shownRows(), hits);
    EXPECT_TRUE(list->searchTimer().isActive());
    fireTimer(list);
    EXPECT_EQ(list->shownRows(), utf8List({"没有找到匹配项"}));
    EXPECT_FALSE(list->searchTimer().isActive());
    EXPECT_EQ(window.currentPage(), prefcenter::WubiPage);
}

TEST_F(prefcenterSearch, BackspaceToAHitWithinTheDelayShowsItsHitsAtOnce) {
    type("设置x");
    EXPECT_TRUE(list->searchTimer().isActive());
    // Removing the "x" before the timer fires gives a hit again, which stops the pending timer and
    // shows the rows at once.
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_FALSE(list->searchTimer().isActive());  // "没有找到匹配项" never comes
    EXPECT_EQ(list->shownRows().size(), 8);
    EXPECT_EQ(list->shownRows().first(), QString::fromUtf8("五笔设置"));
}

TEST_F(prefcenterSearch, ARowClickShowsItsPageAndKeepsTheList) {
    // No title contains "词" ahead of "基本设置" in key order, and the first row comes from its item
    // "候选词个数", so the basic page stays.
    type("词");
    EXPECT_EQ(window.currentPage(), prefcenter::BasicPage);
    // "label_9" is the navigation label of the account page. A press alone switches pages.
    QTest::mousePress(window.findChild<AppButtonLabel*>("label_9"), Qt::LeftButton);
    ASSERT_EQ(window.currentPage(), prefcenter::AccountPage);
    clickRow(list, QString::fromUtf8("基本设置-->候选词个数"));
    EXPECT_EQ(window.currentPage(), prefcenter::BasicPage);
    EXPECT_TRUE(list->isVisible());
    clickRow(list, QString::fromUtf8("词库设置"));
    EXPECT_EQ(window.currentPage(), prefcenter::DictionaryPage);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(line->text(), QString::fromUtf8("词"));
}

TEST_F(prefcenterSearch, ClearButtonAndEmptiedTextCloseTheList) {
    // Both ways of emptying the line run on the same window. Three backspaces remove the three
    // characters of "eng".
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "clear button" : "backspace");
        type("eng");
        ASSERT_TRUE(list->isVisible());
        if (byButton) {
            QTest::mouseClick(line->clearButton(), Qt::LeftButton);
        } else {
            for (int i = 0; i < 3; ++i) QTest::keyClick(line, Qt::Key_Backspace);
        }
        EXPECT_TRUE(line->text().isEmpty());
        EXPECT_FALSE(line->clearButton()->isVisible());
        EXPECT_FALSE(list->isVisible());
        // Closing removes the rows as well as hiding the list.
        EXPECT_EQ(list->topLevelItemCount(), 0);
        EXPECT_FALSE(list->searchTimer().isActive());
    }
    // A pending miss ends with the search too.
    type("快");
    // "快" misses, so only the timer is pending. Clearing must stop it along with the search.
    EXPECT_TRUE(list->searchTimer().isActive());
    QTest::mouseClick(line->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(list->searchTimer().isActive());
    EXPECT_FALSE(list->isVisible());
}
