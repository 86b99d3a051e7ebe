// The wizard's window offscreen, driven through its buttons: the page each
// step shows, what finishing writes to "inputmethod.ini", closing, the scheme
// chooser and the input-method manager.
#include "widget.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <DTitlebar>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialog.h"
#include "firstrun_test_env.h"
#include "full_disk.h"
#include "kestime_test_paths.h"
#include "save_failure_notice.h"
#include "suredialog.h"
#include "test_support.h"

namespace {

using firstruntest::MessageCapture;

// The window with quitting recorded instead of done.
class TestWidget : public Widget {
public:
    // Counts calls of quitApplication instead of ending the program. Tests read it to tell whether
    // finishing or closing would have quit: 0 means the wizard stays open.
    int quits = 0;

protected:
    void quitApplication() override { ++quits; }
};

// Finds a named child of type T and records a non-fatal failure naming it when there is none. The
// caller then gets null.
template <typename T>
T* child(QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void press(QWidget& window, const char* name) { child<QPushButton>(window, name)->click(); }

// The keys and values written through the settings object while the capture ran, in order.
std::vector<std::pair<std::string, std::string>> writes() {
    // Matches the line the settings object prints for each write, in both its forms. For example,
    // "found key=common/input_mode from ini, update new value=1" gives the pair
    // (common/input_mode, 1). Lines of any other shape are skipped.
    static const QRegularExpression line(
        "^(?:not )?found key=(.*) from ini, (?:update|insert) new value=(.*)$");
    std::vector<std::pair<std::string, std::string>> out;
    for (const QString& text : MessageCapture::lines()) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch()) out.emplace_back(m.captured(1).toStdString(), m.captured(2).toStdString());
    }
    return out;
}

// Reads one key back from the settings file through a new QSettings object. A key that is not
// present gives an empty string.
QString storedValue(const char* key) {
    QSettings settings(firstruntest::settingsPath(), QSettings::IniFormat);
    return settings.value(key).toString();
}

class firstrunWidget : public ::testing::Test {
protected:
    // The file lives under the test's private HOME. settingsPath also drops XDG_CONFIG_HOME before
    // Qt first resolves the settings location.
    void SetUp() override { path_ = firstruntest::settingsPath(); }

    // Must run before a window is built. The window reads the settings when it is constructed, as
    // the candidate-count test shows without ever showing it.
    void store(const QByteArray& ini) { ASSERT_TRUE(firstruntest::writeFile(path_, ini)); }

    // Runs the modal dialog of type D that the action opens and lets `answer` handle it.
    template <typename D>
    void answerDialog(QWidget& window, const std::function<void(D&)>& answer,
                      const std::function<void()>& action) {
        // Becomes true only once the handler has found the dialog open, so a dialog that never
        // appears fails the final expectation.
        bool seen = false;
        // The zero-delay timer fires inside the event loop that the modal dialog runs while
        // action() is still inside it. That is why the handler can find the dialog visible and
        // answer it.
        QTimer::singleShot(0, &window, [&] {
            D* dialog = window.findChild<D*>();
            // An ASSERT here leaves only the lambda. seen then stays false and the check after
            // action() reports it.
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(dialog->isVisible());
            seen = true;
            answer(*dialog);
        });
        action();
        EXPECT_TRUE(seen);
    }

    QString path_;
};

// Visibility of 上一步, 下一步 and 完成, the page and the current step label.
struct StepLook {
    // Whether the previous, next and finish buttons are each visible.
    bool previous, next, finish;
    // The index of the page the window shows.
    int page;
    // The object name of the one step label drawn in the current-step colour.
    const char* currentLabel;
};

// The step label for the current step carries color:#ffffff in its style sheet, and the other
// three must not.
void expectLook(TestWidget& w, const StepLook& look, int step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    EXPECT_EQ(w.step(), step);
    EXPECT_EQ(child<QPushButton>(w, "pb_f")->isVisible(), look.previous);
    EXPECT_EQ(child<QPushButton>(w, "pb_n")->isVisible(), look.next);
    EXPECT_EQ(child<QPushButton>(w, "pb_e")->isVisible(), look.finish);
    EXPECT_EQ(w.currentPage(), look.page);
    // Exactly one of the four labels may match, so a label left highlighted from an earlier step
    // also fails.
    for (const char* name : {"label_5", "label_6", "label_7", "label_8"}) {
        const QString style = child<QLabel>(w, name)->styleSheet();
        EXPECT_EQ(style.contains("color:#ffffff"), QString(name) == look.currentLabel)
            << name << " " << style.toStdString();
    }
}

TEST_F(firstrunWidget, NextThreeTimesReachesTheFinishPageAndBackReturnsToKeys) {
    // The step-1 page depends on the mode: page 1 for 五笔 and page 2 for pinyin. Both runs then
    // share pages 3 and 4.
    for (bool wubi : {false, true}) {
        SCOPED_TRACE(wubi ? "wubi" : "pinyin");
        TestWidget w;
        w.show();
        if (wubi) child<QRadioButton>(w, "radioButton_2")->click();
        const StepLook looks[] = {
            {false, true, false, 0, "label_5"},
            {true, true, false, wubi ? 1 : 2, "label_6"},
            {true, true, false, 3, "label_7"},
            {true, false, true, 4, "label_8"},
        };
        expectLook(w, looks[0], 0);
        for (int step = 1; step <= 3; ++step) {
            press(w, "pb_n");
            expectLook(w, looks[step], step);
        }
        // On the last step the finish button takes the next button's place.
        EXPECT_EQ(child<QPushButton>(w, "pb_e")->geometry(), child<QPushButton>(w, "pb_n")->geometry());
        // One step back from the finish page gives step 2. Two more steps back give step 0, with
        // no quit on the way.
        press(w, "pb_f");
        expectLook(w, looks[2], 2);
        press(w, "pb_f");
        press(w, "pb_f");
        expectLook(w, looks[0], 0);
        EXPECT_EQ(w.quits, 0);
    }
}

TEST_F(firstrunWidget, FormShowsTheFixedLayout) {
    TestWidget w;
    // The fixed window size that the screenshot test also expects.
    EXPECT_EQ(w.size(), QSize(560, 380));
    EXPECT_EQ(w.objectName(), "Widget");
    QComboBox* count = child<QComboBox>(w, "comboBox_2");
    QStringList items;
    for (int i = 0; i < count->count(); ++i) items << count->itemText(i);
    // The candidate count offers only 3 to 9. Any stored value outside these falls back to 5, as
    // tested further on.
    EXPECT_EQ(items, QStringList({"3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_FALSE(count->isEditable());
    // Hidden in this build, and the page-turning row moved up to the first row.
    for (const char* name :
         {"checkBox_6", "radioButton_8", "checkBox_20", "label_31", "radioButton_10", "radioButton_13",
          "label_21", "radioButton_5", "radioButton_11", "radioButton_12", "checkBox_2"}) {
        // These widgets exist in the form but stay hidden.
        EXPECT_TRUE(child<QWidget>(w, name)->isHidden()) << name;
    }
    // The shown widgets take the places of hidden ones, so the rows have no gaps.
    EXPECT_EQ(child<QWidget>(w, "checkBox_3")->pos(), child<QWidget>(w, "radioButton_5")->pos());
    EXPECT_EQ(child<QWidget>(w, "checkBox_5")->pos(), child<QWidget>(w, "radioButton_12")->pos());
    EXPECT_EQ(child<QWidget>(w, "label_22")->pos(), child<QWidget>(w, "label_21")->pos());
    EXPECT_TRUE(child<QRadioButton>(w, "radioButton_9")->isChecked());
    // The scheme chooser button is off until 双拼 is chosen.
    EXPECT_FALSE(child<QPushButton>(w, "pushButton_5")->isEnabled());
    EXPECT_EQ(child<QCheckBox>(w, "checkBox")->toolTip(),
              "为了给用户带来更好的体验，<br>该模式下将关闭有可能引起冲突的<br>第三方输入法软件,若取消勾选，<"
              "br>需注销后方可生效");
    EXPECT_FALSE(child<QLabel>(w, "label_14")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(child<QLabel>(w, "label_2")->pixmap(Qt::ReturnByValue).isNull());
}

// Finishing writes exactly the chosen mode's keys, in order, and leaves the
// other mode's stored keys as they were.
struct SaveCase {
    const char* what;
    QByteArray stored;
    bool chooseWubi;
    std::vector<std::pair<std::string, std::string>> written;
    std::vector<std::pair<const char*, const char*>> untouched;
};

TEST_F(firstrunWidget, FinishingWritesOnlyTheChosenModesKeysInOrder) {
    // The pinyin case stores only 五笔 keys. Its ten written values therefore come from the
    // defaults, and the stored 五笔 keys must survive. The 五笔 case stores different values and must
    // write them back unchanged, leaving the phonetic keys alone.
    const SaveCase cases[] = {
        {"pinyin",
         "[five_stroke]\ninput_style=1\nfive_stroke_habit_decklink=0\nfive_stroke_habit_remind=0\n"
         "five_stroke_enter_function=2\n",
         false,
         {{"common/input_mode", "1"},
          {"common/preliminary_word_num", "5"},
          {"common/status_bar_display", "1"},
          {"common/oneself_mode", "0"},
          {"phonetic/phonetic_habit", "1"},
          {"phonetic/full_phonetic_initials", "0"},
          {"phonetic/fuzzy_syllables", "000000000"},
          {"shortcut/chinese_english_exchange", "1"},
          {"shortcut/exchange_handle", "1"},
          {"shortcut/page_turning_shortcut", "111"}},
         {{"five_stroke/input_style", "1"},
          {"five_stroke/five_stroke_habit_decklink", "0"},
          {"five_stroke/five_stroke_habit_remind", "0"},
          {"five_stroke/five_stroke_enter_function", "2"}}},
        {"wubi",
         "[common]\npreliminary_word_num=7\nstatus_bar_display=0\noneself_mode=1\n"
         "[five_stroke]\ninput_style=1\nfive_stroke_habit_remind=0\nfive_stroke_enter_function=2\n"
         "[phonetic]\nphonetic_habit=2\ndouble_phonetic_plan=6\nfuzzy_syllables=111000000\nfull_phonetic_"
         "initials=1\n"
         "[shortcut]\nchinese_english_exchange=2\nexchange_handle=0\npage_turning_shortcut=101\n",
         true,
         {{"common/input_mode", "2"},
          {"common/preliminary_word_num", "7"},
          {"common/status_bar_display", "0"},
          {"common/oneself_mode", "1"},
          {"five_stroke/input_style", "2"},  // 五笔拼音 is hidden and unchecked
          {"five_stroke/five_stroke_habit_decklink", "1"},
          {"five_stroke/five_stroke_habit_remind", "0"},
          {"five_stroke/five_stroke_enter_function", "2"},
          {"shortcut/chinese_english_exchange", "2"},
          {"shortcut/exchange_handle", "0"},
          {"shortcut/page_turning_shortcut", "101"}},
         {{"phonetic/phonetic_habit", "2"},
          {"phonetic/double_phonetic_plan", "6"},
          {"phonetic/fuzzy_syllables", "111000000"},
          {"phonetic/full_phonetic_initials", "1"}}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.stored);
        TestWidget w;
        w.show();
        if (c.chooseWubi) child<QRadioButton>(w, "radioButton_2")->click();
        // Three presses of next reach the finish page.
        for (int i = 0; i < 3; ++i) press(w, "pb_n");
        {
            // Scoped so that only the writes made by pressing finish are compared.
            MessageCapture capture;
            press(w, "pb_e");
            EXPECT_EQ(writes(), c.written);
        }
        // Finishing quits exactly once.
        EXPECT_EQ(w.quits, 1);
        // Keys of the mode that was not chosen keep their stored values on disk.
        for (const auto& kept : c.untouched) {
            EXPECT_EQ(storedValue(kept.first), kept.second) << kept.first;
        }
        for (const auto& written : c.written) {
            EXPECT_EQ(storedValue(written.first.c_str()).toStdString(), written.second) << written.first;
        }
    }
}

TEST_F(firstrunWidget, ClosingOnTheFinishPageSavesWithoutAsking) {
    TestWidget w;
    w.show();
    // The third fuzzy box sets the third digit, so the stored row becomes 001000000.
    child<QCheckBox>(w, "checkBox_9")->click();  // s=sh
    for (int i = 0; i < 3; ++i) press(w, "pb_n");
    MessageCapture capture;
    press(w, "pushButton_close");
    EXPECT_EQ(w.findChild<SureDialog*>(), nullptr);
    EXPECT_EQ(w.quits, 1);
    // Ten writes, the same count as finishing in pinyin mode in the save test.
    EXPECT_EQ(writes().size(), 10u);
    EXPECT_EQ(storedValue("phonetic/fuzzy_syllables"), "001000000");
}

// Finishing on a nearly full disk, where Qt's lock file still fits but its
// copy of the file does not: the file keeps its bytes (none of the choices
// is written), the save-failure message names it, and 完成 leaves the wizard
// open to finish again, while closing ends it.
TEST_F(firstrunWidget, AFullDiskKeepsTheFileAndSaysSo) {
    // Finishing keeps the wizard open so the user can try again, while closing on the finish page
    // still ends it.
    const struct {
        const char* name;
        const char* button;
        int quits;
    } cases[] = {
        {"finish", "pb_e", 0},
        {"close on the finish page", "pushButton_close", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store("[common]\ninput_mode=1\n");
        TestWidget w;
        w.show();
        child<QRadioButton>(w, "radioButton_2")->click();  // 五笔
        for (int i = 0; i < 3; ++i) press(w, "pb_n");
        const QByteArray before = firstruntest::readFile(path_);
        ASSERT_TRUE(before.contains("input_mode=1"));
        savefailuretest::Notice notice;
        {
            // The disk is full only while this object lives. Leaving the block gives room again.
            testsupport::FullDisk disk(QFileInfo(path_).path().toStdString());
            // Without root no tmpfs is mounted, and the case is skipped rather than run on a disk
            // with room.
            if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
            notice = savefailuretest::answerSaveFailure([&] { press(w, c.button); });
            // While the disk is full, the file keeps exactly its earlier bytes.
            EXPECT_EQ(firstruntest::readFile(path_), before);
        }
        EXPECT_TRUE(notice.shown);
        EXPECT_TRUE(notice.content.contains("inputmethod.ini")) << notice.content.toStdString();
        EXPECT_TRUE(notice.lookProblems.isEmpty()) << notice.lookProblems.toStdString();
        notice.picture.save(KESTIME_BINARY_DIR "/firstrun/save-failure-message.png");
        EXPECT_EQ(w.quits, c.quits);
        EXPECT_EQ(firstruntest::readFile(path_), before);
        // Only the finish case left the window open, so only it can finish a second time.
        if (c.quits == 0) {
            // With room again the same choices are written.
            press(w, "pb_e");
            EXPECT_EQ(w.quits, 1);
            EXPECT_EQ(storedValue("common/input_mode"), "2");
        }
    }
}

TEST_F(firstrunWidget, ConfirmedCloseOnSteps0To2WritesNothing) {
    for (int step = 0; step <= 2; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Each step starts from the same stored file and a new window.
        store("[common]\ninput_mode=1\n[phonetic]\nfuzzy_syllables=010000000\n");
        TestWidget w;
        w.show();
        const QByteArray atStart = firstruntest::readFile(path_);  // what was stored plus the defaults
        ASSERT_TRUE(atStart.contains("fuzzy_syllables=010000000"));
        ASSERT_TRUE(atStart.contains("page_turning_shortcut=111"));
        // Choices that would change the file if they were written.
        child<QRadioButton>(w, "radioButton_2")->click();
        child<QCheckBox>(w, "checkBox_7")->click();
        child<QCheckBox>(w, "checkBox_3")->click();
        // Steps 0, 1 and 2 are reached with zero, one and two presses of next.
        for (int i = 0; i < step; ++i) press(w, "pb_n");
        MessageCapture capture;
        answerDialog<SureDialog>(
            w,
            [](SureDialog& dialog) {
                EXPECT_EQ(child<QLabel>(dialog, "label")->text(), "提示");
                EXPECT_EQ(child<QLabel>(dialog, "label_3")->text(),
                          "<font color = #333333>确定要放弃所有修改并退出</font><br>"
                          "<font color = #333333>设置向导吗?</font>");
                EXPECT_EQ(child<QPushButton>(dialog, "pushButton_2")->text(), "确定");
                child<QPushButton>(dialog, "pushButton_2")->click();
            },
            [&] { press(w, "pushButton_close"); });
        EXPECT_EQ(w.quits, 1);
        // Confirming the close writes no key, and the file keeps what the window found at its
        // start.
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(firstruntest::readFile(path_), atStart);
    }
}

TEST_F(firstrunWidget, DeclinedCloseKeepsStepAndPage) {
    TestWidget w;
    w.show();
    press(w, "pb_n");
    press(w, "pb_n");
    MessageCapture capture;
    answerDialog<SureDialog>(
        w, [](SureDialog& dialog) { child<QPushButton>(dialog, "pushButton_3")->click(); },
        [&] { press(w, "pushButton_close"); });
    // Declining keeps the wizard at step 2 on page 3, the same look as step 2 in the navigation
    // test.
    EXPECT_EQ(w.quits, 0);
    EXPECT_EQ(w.step(), 2);
    EXPECT_EQ(w.currentPage(), 3);
    EXPECT_TRUE(writes().empty());
}

TEST_F(firstrunWidget, StoredFuzzyRowIsShownAndWrittenBackUnchanged) {
    store("[phonetic]\nfuzzy_syllables=100000001\n");
    TestWidget w;
    w.show();
    const char* boxes[] = {"checkBox_7",  "checkBox_8",  "checkBox_9",  "checkBox_10", "checkBox_11",
                           "checkBox_12", "checkBox_13", "checkBox_14", "checkBox_15"};
    // Each digit of the row maps to one box in order. 100000001 checks the first and the ninth.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(child<QCheckBox>(w, boxes[i])->isChecked(), i == 0 || i == 8) << boxes[i];
    }
    for (int i = 0; i < 3; ++i) press(w, "pb_n");
    MessageCapture capture;
    press(w, "pb_e");
    const auto written = writes();
    EXPECT_NE(std::find(written.begin(), written.end(),
                        std::make_pair(std::string("phonetic/fuzzy_syllables"), std::string("100000001"))),
              written.end());
    EXPECT_EQ(storedValue("phonetic/fuzzy_syllables"), "100000001");
}

TEST_F(firstrunWidget, StoredSchemeSurvivesDoublePinyinWithoutTheChooser) {
    store("[phonetic]\nphonetic_habit=2\ndouble_phonetic_plan=4\n");
    TestWidget w;
    w.show();
    // A stored phonetic_habit of 2 selects 双拼. That enables the scheme chooser and disables the
    // initials box.
    EXPECT_TRUE(child<QRadioButton>(w, "radioButton_7")->isChecked());
    EXPECT_TRUE(child<QPushButton>(w, "pushButton_5")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(w, "checkBox_6")->isEnabled());
    // Finishing without opening the chooser writes back the stored scheme 4.
    for (int i = 0; i < 3; ++i) press(w, "pb_n");
    press(w, "pb_e");
    EXPECT_EQ(storedValue("phonetic/phonetic_habit"), "2");
    EXPECT_EQ(storedValue("phonetic/double_phonetic_plan"), "4");
}

TEST_F(firstrunWidget, SchemeConfirmedInTheChooserIsWritten) {
    store("[phonetic]\ndouble_phonetic_plan=4\n");
    TestWidget w;
    w.show();
    press(w, "pb_n");
    child<QRadioButton>(w, "radioButton_7")->click();  // 双拼
    ASSERT_TRUE(child<QPushButton>(w, "pushButton_5")->isEnabled());
    answerDialog<Dialog>(
        w,
        [](Dialog& chooser) {
            QComboBox* list = child<QComboBox>(chooser, "comboBox");
            // The list index is the scheme number minus one. Stored scheme 4 opens at index 3, and
            // choosing index 2 writes scheme 3.
            EXPECT_EQ(list->currentIndex(), 3);  // opens on the stored scheme
            list->setCurrentIndex(2);
            child<QPushButton>(chooser, "pushButton_2")->click();
        },
        [&] { press(w, "pushButton_5"); });
    press(w, "pb_n");
    press(w, "pb_n");
    press(w, "pb_e");
    EXPECT_EQ(storedValue("phonetic/double_phonetic_plan"), "3");
}

TEST_F(firstrunWidget, FullPinyinAfterDoubleEnablesInitialsAgain) {
    TestWidget w;
    w.show();
    press(w, "pb_n");
    QCheckBox* initials = child<QCheckBox>(w, "checkBox_6");
    child<QRadioButton>(w, "radioButton_7")->click();
    EXPECT_FALSE(initials->isEnabled());
    // A disabled initials box is drawn in the grey #999999, and an enabled one in #333333.
    EXPECT_TRUE(initials->styleSheet().contains("#999999"));
    child<QRadioButton>(w, "radioButton_6")->click();
    EXPECT_TRUE(initials->isEnabled());
    EXPECT_TRUE(initials->styleSheet().contains("#333333"));
    // Back on 全拼, the scheme chooser is off again.
    EXPECT_FALSE(child<QPushButton>(w, "pushButton_5")->isEnabled());
}

TEST_F(firstrunWidget, CandidateCountOutsideTheListKeepsFive) {
    store("[common]\npreliminary_word_num=12\n");
    TestWidget w;
    // 12 is not among 3 to 9, so the list stays on 5 and 5 is what finishing writes.
    EXPECT_EQ(child<QComboBox>(w, "comboBox_2")->currentText(), "5");
    for (int i = 0; i < 3; ++i) press(w, "pb_n");
    press(w, "pb_e");
    EXPECT_EQ(storedValue("common/preliminary_word_num"), "5");
}

TEST_F(firstrunWidget, InputMethodManagerIsStartedOnceThroughOneProcess) {
    testsupport::TempDir bin;
    const std::string log = bin.file("starts.log");
    // A stub named like the manager and placed first on PATH. It logs each start and then blocks
    // reading its input, so it keeps running until its input is closed.
    const std::string stub = bin.file("fcitx-configtool");
    // Records its start, then stays until its input closes.
    ASSERT_TRUE(firstruntest::writeFile(QString::fromStdString(stub),
                                        "#!/bin/sh\necho started >> \"$FIRSTRUN_STUB_LOG\"\necho started\n"
                                        "exec cat > /dev/null\n"));
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    // Falls back to the usual system folders when PATH is unset.
    const std::string path = bin.path() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    testsupport::ScopedEnv pathEnv("PATH", path.c_str());
    testsupport::ScopedEnv logEnv("FIRSTRUN_STUB_LOG", log.c_str());

    qint64 pid = 0;
    {
        TestWidget w;
        w.show();
        // The window starts no process until the manager button is pressed.
        EXPECT_EQ(w.findChild<QProcess*>(), nullptr);
        press(w, "pushButton_4");
        const QList<QProcess*> processes = w.findChildren<QProcess*>();
        ASSERT_EQ(processes.size(), 1);
        QProcess* manager = processes.front();
        ASSERT_TRUE(manager->waitForStarted(-1)) << manager->errorString().toStdString();
        // Waits until the stub's whole first line has arrived, which shows the script really ran.
        while (!manager->canReadLine() && manager->waitForReadyRead(-1)) {
        }
        EXPECT_EQ(manager->readLine().trimmed(), "started");
        EXPECT_EQ(manager->program(), "fcitx-configtool");
        EXPECT_TRUE(manager->arguments().isEmpty());
        // Opened for reading and writing, the stub's input stays open and the stub keeps running.
        EXPECT_EQ(manager->openMode(), QIODevice::ReadWrite);
        pid = manager->processId();

        // A second press while the manager runs reuses the same process.
        press(w, "pushButton_4");  // still running: not started again
        EXPECT_EQ(w.findChildren<QProcess*>().size(), 1);
        EXPECT_EQ(manager->processId(), pid);
        EXPECT_EQ(manager->state(), QProcess::Running);
    }
    // Closing the window ended the manager.
    EXPECT_NE(kill(pid_t(pid), 0), 0);
    // One line in the log means the stub was started only once.
    EXPECT_EQ(firstruntest::readFile(QString::fromStdString(log)), "started\n");
}

TEST_F(firstrunWidget, DraggingMovesTheWindowByThePointer) {
    TestWidget w;
    w.move(100, 100);
    w.show();
    const QPoint start = w.pos();
    // Pressed 50,20 into the window and then moved to 80,60, the window should move by the
    // difference, 30,40.
    QMouseEvent pressEvent(QEvent::MouseButtonPress, QPointF(50, 20), QPointF(start + QPoint(50, 20)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &pressEvent);
    EXPECT_EQ(w.cursor().shape(), Qt::ClosedHandCursor);
    QMouseEvent moveEvent(QEvent::MouseMove, QPointF(80, 60), QPointF(start + QPoint(80, 60)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &moveEvent);
    EXPECT_EQ(w.pos(), start + QPoint(30, 40));
    QMouseEvent releaseEvent(QEvent::MouseButtonRelease, QPointF(80, 60), QPointF(start + QPoint(80, 60)),
                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &releaseEvent);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    // After the release, a move with no button held leaves the window where it is.
    QMouseEvent afterEvent(QEvent::MouseMove, QPointF(90, 90), QPointF(start + QPoint(120, 130)),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &afterEvent);
    EXPECT_EQ(w.pos(), start + QPoint(30, 40));
}

}  // namespace

namespace {

// Pictures of the four steps as the program shows them (frameless, no title
// bar), kept in the build tree for a look by eye.
TEST_F(firstrunWidget, ScreenshotsOfTheStepsAreKeptInTheBuildTree) {
    const QString folder = QString(KESTIME_BINARY_DIR) + "/screenshots";
    ASSERT_TRUE(QDir().mkpath(folder));
    TestWidget w;
    w.setWindowFlags(w.windowFlags() | Qt::FramelessWindowHint);
    w.show();
    w.titlebar()->hide();
    for (int step = 0; step <= 3; ++step) {
        if (step > 0) press(w, "pb_n");
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        // Frameless and without its title bar, the picture is exactly the form's 560 by 380.
        EXPECT_EQ(shot.size(), QSize(560, 380));
        // The close button sits at the top right corner once the title bar is gone.
        EXPECT_EQ(child<QPushButton>(w, "pushButton_close")->mapTo(&w, QPoint(0, 0)), QPoint(530, 10));
        EXPECT_TRUE(shot.save(QString("%1/firstrun-step%2.png").arg(folder).arg(step)));
    }
}

}  // namespace
