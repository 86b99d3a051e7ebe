// Every control of the input pages and the account choices: the key it writes
// and the value that reaches "inputmethod.ini"; the read rules; what the first
// read writes; "恢复本页默认" on each page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>

#include "dialog.h"
#include "mainwindow.h"
#include "navigation.h"
#include "pinyinpage.h"
#include "prefcenter_test_env.h"

using namespace prefcentertest;

namespace {

enum class Act { Check, Uncheck, Text, Index, Plan };

struct ControlCase {
    const char* name;  // test name
    const char* control;
    Act act;
    const char* arg;
    const char* key;
    const char* written;
    const char* presetKey = nullptr;  // a stored value that makes the change visible
    const char* presetValue = nullptr;
};

// Assertions inside this void helper return only from apply, so a missing control or wrong
// starting state stops the action; the calling test still goes on and fails on its own checks.
void apply(MainWindow& window, const ControlCase& c) {
    // Plan rows never look up c.control. The argument is parsed as an int and emitted straight
    // from the pinyin page's chooser, so "4" becomes planChanged(4) without the dialog ever being
    // shown.
    if (c.act == Act::Plan) {
        emit window.findChild<PinyinPage*>()->chooser()->planChanged(QString(c.arg).toInt());
        return;
    }
    // The lookup is by object name across all descendants of the window, so each name in the
    // tables must be unique in the whole window, not just on its page.
    QWidget* control = window.findChild<QWidget*>(c.control);
    ASSERT_NE(control, nullptr) << c.control;
    switch (c.act) {
        case Act::Check:
        case Act::Uncheck: {
            auto* button = qobject_cast<QAbstractButton*>(control);
            ASSERT_NE(button, nullptr) << c.control;
            // A button already in the target state would emit no toggle on setChecked, so nothing
            // would be written. This check reports such a row as a bad preset rather than as a
            // missing write.
            ASSERT_NE(button->isChecked(), c.act == Act::Check) << c.control << " already in that state";
            button->setChecked(c.act == Act::Check);
            break;
        }
        case Act::Text:
            // Text rows pick an item by the text the user sees. In comboBox_3, "A" is the shown
            // item, while the file receives "Ctrl+Shift+A".
            qobject_cast<QComboBox*>(control)->setCurrentText(QString::fromUtf8(c.arg));
            break;
        case Act::Index:
            // Index rows pick by position. In the rows below, index 9 of comboBox writes "10" and
            // index 2 writes "3", so the stored number is the index plus one.
            qobject_cast<QComboBox*>(control)->setCurrentIndex(QString(c.arg).toInt());
            break;
        // Plan rows already returned above; this case only makes the switch cover every
        // enumerator.
        case Act::Plan:
            break;
    }
}

// Found through argument-dependent lookup, so gtest prints the row's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

// Each instance of this fixture receives one row of kControls through GetParam.
class prefcenterControlWrites : public testing::TestWithParam<ControlCase> {};

}  // namespace

// The snapshot is taken after the window is built, so writes made by start-up are not counted. The
// test then requires that exactly one key changed, that its text matches the row, and that the
// window's configuration map holds the same text as the file.
TEST_P(prefcenterControlWrites, ExactlyItsKeyWithItsValue) {
    const ControlCase& c = GetParam();
    // The preset is written before the window exists, so the first read shows it and the action
    // below becomes a real change.
    if (c.presetKey) {
        presetIni({{c.presetKey, c.presetValue}});
    }
    MainWindow window;
    const QMap<QString, QString> before = readIni();
    apply(window, c);
    const QMap<QString, QString> changed = changedKeys(before, readIni());
    // On a failed count, the names of every changed key are listed to show what else was written.
    EXPECT_EQ(changed.size(), 1) << QStringList(changed.keys()).join(", ").toStdString();
    EXPECT_EQ(changed.value(c.key).toStdString(), c.written) << c.key;
    // The in-memory map is compared as well, so a value that reached the file but not the map (or
    // differs from it) fails here.
    EXPECT_EQ(window.configuration().m_configMap.value(c.key).toString().toStdString(), c.written);
}

// In the flag rows, one checkbox owns one digit. checkBox_3 to checkBox_5 map in order onto the
// three digits of page_turning_shortcut, so unticking checkBox_4 from "111" gives "101".
// checkBox_7 to checkBox_14, then checkBox_17, map onto the nine digits of fuzzy_syllables.
// Shortcut letter boxes write "Ctrl+Shift+" followed by the letter. checkBox works inverted:
// ticking it writes "0".
const ControlCase kControls[] = {
    // basic page
    {"StatusBarHide", "checkBox", Act::Check, "", "common/status_bar_display", "0",
     "common/status_bar_display", "1"},
    {"StatusBarShow", "checkBox", Act::Uncheck, "", "common/status_bar_display", "1",
     "common/status_bar_display", "0"},
    {"CandidateCount", "comboBox_2", Act::Text, "7", "common/preliminary_word_num", "7"},
    {"CandidateCountNine", "comboBox_2", Act::Text, "9", "common/preliminary_word_num", "9"},
    {"InputModeWubi", "radioButton_12", Act::Check, "", "common/input_mode", "2"},
    {"InputModePinyin", "radioButton_11", Act::Check, "", "common/input_mode", "1", "common/input_mode", "2"},
    {"ExclusiveOn", "checkBox_15", Act::Check, "", "common/oneself_mode", "1"},
    {"ExclusiveOff", "checkBox_15", Act::Uncheck, "", "common/oneself_mode", "0", "common/oneself_mode", "1"},
    // shortcut page
    {"SwitchKeyNone", "radioButton_3", Act::Check, "", "shortcut/chinese_english_exchange", "0"},
    {"SwitchKeyCtrl", "radioButton_2", Act::Check, "", "shortcut/chinese_english_exchange", "2"},
    {"SwitchKeyShift", "radioButton", Act::Check, "", "shortcut/chinese_english_exchange", "1",
     "shortcut/chinese_english_exchange", "0"},
    {"KeepTextOff", "checkBox_2", Act::Uncheck, "", "shortcut/exchange_handle", "0"},
    {"KeepTextOn", "checkBox_2", Act::Check, "", "shortcut/exchange_handle", "1", "shortcut/exchange_handle",
     "0"},
    {"CommaStopOff", "checkBox_3", Act::Uncheck, "", "shortcut/page_turning_shortcut", "011"},
    {"MinusEqualsOff", "checkBox_4", Act::Uncheck, "", "shortcut/page_turning_shortcut", "101"},
    {"BracketsOff", "checkBox_5", Act::Uncheck, "", "shortcut/page_turning_shortcut", "110"},
    {"MinusEqualsOn", "checkBox_4", Act::Check, "", "shortcut/page_turning_shortcut", "010",
     "shortcut/page_turning_shortcut", "000"},
    {"SpeechSwitchOff", "checkBox_22", Act::Uncheck, "", "shortcut/speech_shortcut_enable", "false"},
    {"EngineSwitchOff", "checkBox_23", Act::Uncheck, "", "shortcut/input_engine_enable", "false"},
    {"PunctuationSwitchOff", "checkBox_24", Act::Uncheck, "", "shortcut/chinese_english_punctuation_enable",
     "false"},
    {"TraditionalSwitchOff", "checkBox_25", Act::Uncheck, "", "shortcut/simplified_traditional_enable",
     "false"},
    {"FullHalfSwitchOff", "checkBox_26", Act::Uncheck, "", "shortcut/full_half_angle_enable", "false"},
    {"SpeechSwitchOn", "checkBox_22", Act::Check, "", "shortcut/speech_shortcut_enable", "true",
     "shortcut/speech_shortcut_enable", "false"},
    {"SpeechLetter", "comboBox_3", Act::Text, "A", "shortcut/speech_shortcut_value", "Ctrl+Shift+A"},
    {"EngineLetter", "comboBox_4", Act::Text, "B", "shortcut/input_engine_value", "Ctrl+Shift+B"},
    {"PunctuationLetter", "comboBox_5", Act::Text, "D", "shortcut/chinese_english_punctuation_value",
     "Ctrl+Shift+D"},
    {"TraditionalLetter", "comboBox_6", Act::Text, "E", "shortcut/simplified_traditional_value",
     "Ctrl+Shift+E"},
    {"FullHalfLetter", "comboBox_7", Act::Text, "F", "shortcut/full_half_angle_value", "Ctrl+Shift+F"},
    // speech page
    {"HoldToTalk", "radioButton_5", Act::Check, "", "speech/speech_operate_style", "2"},
    {"Continuous", "radioButton_4", Act::Check, "", "speech/speech_operate_style", "1",
     "speech/speech_operate_style", "2"},
    {"LanguageHefei", "comboBox", Act::Index, "9", "speech/speech_language", "10"},
    {"LanguageEnglish", "comboBox", Act::Index, "2", "speech/speech_language", "3"},
    // pinyin page
    {"DoublePinyin", "radioButton_7", Act::Check, "", "phonetic/phonetic_habit", "2"},
    {"FullPinyin", "radioButton_6", Act::Check, "", "phonetic/phonetic_habit", "1", "phonetic/phonetic_habit",
     "2"},
    {"InitialsOn", "checkBox_6", Act::Check, "", "phonetic/full_phonetic_initials", "1"},
    {"InitialsOff", "checkBox_6", Act::Uncheck, "", "phonetic/full_phonetic_initials", "0",
     "phonetic/full_phonetic_initials", "1"},
    {"FuzzyZ", "checkBox_7", Act::Check, "", "phonetic/fuzzy_syllables", "100000000"},
    {"FuzzyC", "checkBox_8", Act::Check, "", "phonetic/fuzzy_syllables", "010000000"},
    {"FuzzyS", "checkBox_9", Act::Check, "", "phonetic/fuzzy_syllables", "001000000"},
    {"FuzzyRL", "checkBox_10", Act::Check, "", "phonetic/fuzzy_syllables", "000100000"},
    {"FuzzyLN", "checkBox_11", Act::Check, "", "phonetic/fuzzy_syllables", "000010000"},
    {"FuzzyFH", "checkBox_12", Act::Check, "", "phonetic/fuzzy_syllables", "000001000"},
    {"FuzzyAng", "checkBox_13", Act::Check, "", "phonetic/fuzzy_syllables", "000000100"},
    {"FuzzyEng", "checkBox_14", Act::Check, "", "phonetic/fuzzy_syllables", "000000010"},
    {"FuzzyIng", "checkBox_17", Act::Check, "", "phonetic/fuzzy_syllables", "000000001"},
    {"FuzzyZOff", "checkBox_7", Act::Uncheck, "", "phonetic/fuzzy_syllables", "011111111",
     "phonetic/fuzzy_syllables", "111111111"},
    {"SchemeChosen", "pushButton_3", Act::Plan, "4", "phonetic/double_phonetic_plan", "4"},
    // wubi page
    {"WubiWithPinyin", "radioButton_8", Act::Check, "", "five_stroke/input_style", "1"},
    {"PureWubi", "radioButton_9", Act::Check, "", "five_stroke/input_style", "2", "five_stroke/input_style",
     "1"},
    {"AutoCommitOff", "checkBox_19", Act::Uncheck, "", "five_stroke/five_stroke_habit_decklink", "0"},
    {"AutoCommitOn", "checkBox_19", Act::Check, "", "five_stroke/five_stroke_habit_decklink", "1",
     "five_stroke/five_stroke_habit_decklink", "0"},
    {"CodeHintOff", "checkBox_20", Act::Uncheck, "", "five_stroke/five_stroke_habit_remind", "0"},
    {"EnterClears", "radioButton_10", Act::Check, "", "five_stroke/five_stroke_enter_function", "2"},
    {"EnterCommits", "radioButton_13", Act::Check, "", "five_stroke/five_stroke_enter_function", "1",
     "five_stroke/five_stroke_enter_function", "2"},
    // account choices
    {"RestoreUserWords", "checkBox_16", Act::Uncheck, "", "user_info/download_data_userdict", "false"},
    {"RestorePhrases", "checkBox_18", Act::Uncheck, "", "user_info/download_data_defined", "false"},
    {"RestoreConfig", "checkBox_21", Act::Uncheck, "", "user_info/download_data_config", "false"},
    {"BackupUserWords", "checkBox_28", Act::Uncheck, "", "user_info/upload_data_userdict", "false"},
    {"BackupPhrases", "checkBox_29", Act::Uncheck, "", "user_info/upload_data_defined", "false"},
    {"BackupConfig", "checkBox_30", Act::Uncheck, "", "user_info/upload_data_config", "false"},
    {"BackupConfigOn", "checkBox_30", Act::Check, "", "user_info/upload_data_config", "true",
     "user_info/upload_data_config", "false"},
};

// Each generated test is named after the row's name field, so every name must be unique and a
// valid identifier.
INSTANTIATE_TEST_SUITE_P(Pages, prefcenterControlWrites, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

// With a fresh file, the scheme button starts disabled. Choosing radioButton_7 enables the button
// and disables checkBox_6; choosing radioButton_6 reverses both.
TEST(prefcenterControlSideEffects, PinyinHabitSwitchesSchemeButtonAndInitials) {
    MainWindow window;
    auto* schemeButton = window.findChild<QPushButton*>("pushButton_3");
    auto* initials = window.findChild<QAbstractButton*>("checkBox_6");
    EXPECT_FALSE(schemeButton->isEnabled());
    window.findChild<QAbstractButton*>("radioButton_7")->setChecked(true);
    EXPECT_TRUE(schemeButton->isEnabled());
    EXPECT_FALSE(initials->isEnabled());
    window.findChild<QAbstractButton*>("radioButton_6")->setChecked(true);
    EXPECT_FALSE(schemeButton->isEnabled());
    EXPECT_TRUE(initials->isEnabled());
    // The last radio button checked decides the stored habit, so after switching back the file
    // holds "1".
    EXPECT_EQ(readIni().value("phonetic/phonetic_habit"), "1");
}

// The two arrays are paired by index: checkBox_22 governs comboBox_3, and so on up to checkBox_26
// with comboBox_7.
TEST(prefcenterControlSideEffects, ShortcutSwitchEnablesItsBox) {
    MainWindow window;
    const char* switches[] = {"checkBox_22", "checkBox_23", "checkBox_24", "checkBox_25", "checkBox_26"};
    const char* boxes[] = {"comboBox_3", "comboBox_4", "comboBox_5", "comboBox_6", "comboBox_7"};
    for (int i = 0; i < 5; ++i) {
        auto* box = window.findChild<QComboBox*>(boxes[i]);
        // On a fresh file every switch starts ticked, so each box must be enabled before its own
        // switch is turned off.
        EXPECT_TRUE(box->isEnabled());
        window.findChild<QAbstractButton*>(switches[i])->setChecked(false);
        EXPECT_FALSE(box->isEnabled()) << boxes[i];
        window.findChild<QAbstractButton*>(switches[i])->setChecked(true);
        EXPECT_TRUE(box->isEnabled()) << boxes[i];
    }
}

// The hint label changes its text with the speech style. After the switch, the text must also
// begin with the red-asterisk markup shown here.
TEST(prefcenterControlSideEffects, SpeechStyleSetsTheHint) {
    MainWindow window;
    auto* hint = window.findChild<QLabel*>("label_24");
    EXPECT_TRUE(hint->text().contains("连续录音:点击鼠标开始识别"));
    window.findChild<QAbstractButton*>("radioButton_5")->setChecked(true);
    EXPECT_TRUE(hint->text().contains("按住说话:按住鼠标开始说话,松开即识别"));
    EXPECT_TRUE(hint->text().startsWith("<font color = #FF0000 >*</font>"));
}

// ---- read rules ----

struct ReadCase {
    const char* name;
    const char* key;
    // The text preset for the key before start-up; it may lie outside the forms the control
    // writes.
    const char* stored;
    const char* control;
    int expected;           // check state (0/1), combo index, or letter index for the shortcut boxes
    const char* fileAfter;  // the key's text in the file after start-up
};

// Lets gtest print the row's name in failure messages.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class prefcenterReadRules : public testing::TestWithParam<ReadCase> {};

// After start-up, a button is judged by its check state, and any other control by its combo index.
// The key's text in the file shows whether the first read rewrote it.
TEST_P(prefcenterReadRules, ControlShowsStoredValue) {
    const ReadCase& c = GetParam();
    presetIni({{c.key, c.stored}});
    MainWindow window;
    QWidget* control = window.findChild<QWidget*>(c.control);
    ASSERT_NE(control, nullptr);
    // qobject_cast gives null for a non-button, so every control that is not a button is treated
    // as a combo box.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_EQ(button->isChecked() ? 1 : 0, c.expected);
    } else {
        EXPECT_EQ(qobject_cast<QComboBox*>(control)->currentIndex(), c.expected);
    }
    EXPECT_EQ(readIni().value(c.key).toStdString(), c.fileAfter);
}

// Language text outside 1–10 shows index 0 and is rewritten "1", while "10" shows index 9. A
// candidate count with no matching entry ("12") shows index 0 and keeps its text. A flag row
// shorter than its boxes ("1") ticks the boxes it covers, leaves those past the end unticked, and
// is not padded. A switch reads "false" and "0" as off and other text as on, leaving the file as
// stored. "Ctrl+Shift+Q" shows index 16. Initials "5" is ticked and rewritten "1", while decklink
// "2" stays unticked and unchanged.
const ReadCase kReads[] = {
    {"StatusBarZeroTicksHide", "common/status_bar_display", "0", "checkBox", 1, "0"},
    {"StatusBarOneLeavesHideOff", "common/status_bar_display", "1", "checkBox", 0, "1"},
    // Outside the box's forms: shown ticked and rewritten in its form.
    {"StatusBarOtherTicksHide", "common/status_bar_display", "7", "checkBox", 1, "0"},
    {"CandidateCountSeven", "common/preliminary_word_num", "7", "comboBox_2", 4, "7"},
    {"CandidateCountNoEntryChangesNothing", "common/preliminary_word_num", "12", "comboBox_2", 0, "12"},
    {"InputModeOtherIsWubi", "common/input_mode", "3", "radioButton_12", 1, "3"},
    {"LanguageTen", "speech/speech_language", "10", "comboBox", 9, "10"},
    {"LanguageZeroBecomesMandarin", "speech/speech_language", "0", "comboBox", 0, "1"},
    {"LanguageEmptyBecomesMandarin", "speech/speech_language", "", "comboBox", 0, "1"},
    {"LanguageElevenBecomesMandarin", "speech/speech_language", "11", "comboBox", 0, "1"},
    {"LanguageTextBecomesMandarin", "speech/speech_language", "abc", "comboBox", 0, "1"},
    {"ShortRowFirstOn", "shortcut/page_turning_shortcut", "1", "checkBox_3", 1, "1"},
    {"ShortRowPastEndOff", "shortcut/page_turning_shortcut", "1", "checkBox_5", 0, "1"},
    {"FuzzyShortRowPastEndOff", "phonetic/fuzzy_syllables", "01", "checkBox_9", 0, "01"},
    {"FuzzyShortRowOn", "phonetic/fuzzy_syllables", "01", "checkBox_8", 1, "01"},
    {"SwitchFalse", "shortcut/speech_shortcut_enable", "false", "checkBox_22", 0, "false"},
    {"SwitchZeroIsFalse", "shortcut/input_engine_enable", "0", "checkBox_23", 0, "0"},
    {"SwitchTextIsTrue", "shortcut/input_engine_enable", "yes", "checkBox_23", 1, "yes"},
    {"ShortcutLetterShown", "shortcut/speech_shortcut_value", "Ctrl+Shift+Q", "comboBox_3", 16,
     "Ctrl+Shift+Q"},
    {"ShortcutOtherShapeLeavesBox", "shortcut/speech_shortcut_value", "", "comboBox_3", 0, ""},
    {"InitialsOtherIsTicked", "phonetic/full_phonetic_initials", "5", "checkBox_6", 1, "1"},
    {"DecklinkOtherIsOff", "five_stroke/five_stroke_habit_decklink", "2", "checkBox_19", 0, "2"},
    {"AccountChoiceFalse", "user_info/upload_data_config", "false", "checkBox_30", 0, "false"},
};

// Each generated test takes its name from the row, as in the control-write suite.
INSTANTIATE_TEST_SUITE_P(Values, prefcenterReadRules, testing::ValuesIn(kReads),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Reading "false" at start-up disables only its own box; comboBox_6, whose switch was not preset,
// stays enabled.
TEST(prefcenterReadRulesMore, SwitchedOffShortcutDisablesItsBox) {
    presetIni({{"shortcut/full_half_angle_enable", "false"}});
    MainWindow window;
    EXPECT_FALSE(window.findChild<QComboBox*>("comboBox_7")->isEnabled());
    EXPECT_TRUE(window.findChild<QComboBox*>("comboBox_6")->isEnabled());
}

// A stored habit of "2" gives, at start-up, the same enabled states that clicking radioButton_7
// gives later.
TEST(prefcenterReadRulesMore, DoublePinyinEnablesSchemeButtonAndDisablesInitials) {
    presetIni({{"phonetic/phonetic_habit", "2"}});
    MainWindow window;
    EXPECT_TRUE(window.findChild<QAbstractButton*>("radioButton_7")->isChecked());
    EXPECT_TRUE(window.findChild<QPushButton*>("pushButton_3")->isEnabled());
    EXPECT_FALSE(window.findChild<QAbstractButton*>("checkBox_6")->isEnabled());
}

// A short row grows only as far as the changed position, and missing digits before it become "0".
// Ticking checkBox_5 (third) on "1" gives "101", and ticking checkBox_9 (third fuzzy) on "" gives
// "001", not a nine-digit row.
TEST(prefcenterReadRulesMore, ShortFlagRowKeepsAChangeBeyondItsEnd) {
    presetIni({{"shortcut/page_turning_shortcut", "1"}, {"phonetic/fuzzy_syllables", ""}});
    MainWindow window;
    window.findChild<QAbstractButton*>("checkBox_5")->setChecked(true);
    window.findChild<QAbstractButton*>("checkBox_9")->setChecked(true);
    const QMap<QString, QString> ini = readIni();
    EXPECT_EQ(ini.value("shortcut/page_turning_shortcut"), "101");
    EXPECT_EQ(ini.value("phonetic/fuzzy_syllables"), "001");
}

// The stored "0" is shown as index 0 and rewritten to "1" during start-up. A later choice of index
// 9 then writes "10" like any other change.
TEST(prefcenterReadRulesMore, LanguageOutOfRangeThenChangeWritesRealLanguage) {
    presetIni({{"speech/speech_language", "0"}});
    MainWindow window;
    auto* list = window.findChild<QComboBox*>("comboBox");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(readIni().value("speech/speech_language"), "1");
    list->setCurrentIndex(9);
    EXPECT_EQ(readIni().value("speech/speech_language"), "10");
}

// ---- the first read ----

TEST(prefcenterFirstInit, GroupedControlsWriteNothing) {
    // Values the groups would rewrite in their own form if they were connected.
    const QMap<QString, QString> stored{
        {"common/input_mode", "3"},
        {"shortcut/chinese_english_exchange", "7"},
        {"shortcut/page_turning_shortcut", "1"},
        {"speech/speech_operate_style", "5"},
        {"phonetic/phonetic_habit", "x"},
        {"phonetic/fuzzy_syllables", "1"},
        {"five_stroke/input_style", "9"},
        {"five_stroke/five_stroke_habit_decklink", "yes"},
        {"five_stroke/five_stroke_habit_remind", "yes"},
        {"five_stroke/five_stroke_enter_function", "6"},
        {"shortcut/speech_shortcut_enable", "on"},
        {"shortcut/input_engine_enable", "0"},
        {"user_info/download_data_userdict", "1"},
        {"user_info/upload_data_config", "no"},
    };
    // Every value is outside its control's forms. After the first read, each key must keep its
    // text exactly, and the capture must count no "found key=" message for it. In other words,
    // grouped controls write nothing during that read.
    presetIni(stored);
    // It is created before the window, so the whole construction and first read fall within its
    // lifetime.
    MessageCapture capture;
    MainWindow window;
    const QMap<QString, QString> ini = readIni();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        EXPECT_EQ(ini.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
        // The trailing space keeps one key's count from also matching a longer key that begins
        // with the same text.
        EXPECT_EQ(MessageCapture::count("found key=" + it.key() + " "), 0) << it.key().toStdString();
    }
}

// With no preset, the first read writes defaults. The shortcut values are stored as "Ctrl+Alt+"
// forms, while the boxes show only the letter. The flag rows get "111" and nine zeros.
TEST(prefcenterFirstInit, FreshFileGetsOnlyTheDefaults) {
    MainWindow window;
    const QMap<QString, QString> ini = readIni();
    EXPECT_EQ(ini.value("shortcut/speech_shortcut_value"), "Ctrl+Alt+Z");
    EXPECT_EQ(ini.value("shortcut/full_half_angle_value"), "Ctrl+Alt+N");
    EXPECT_EQ(ini.value("shortcut/page_turning_shortcut"), "111");
    EXPECT_EQ(ini.value("phonetic/fuzzy_syllables"), "000000000");
    EXPECT_EQ(ini.value("speech/speech_language"), "1");
    EXPECT_EQ(ini.value("common/preliminary_word_num"), "5");
    // The letters are paired with the boxes by index, so comboBox_3 must show "Z" and comboBox_7
    // "N".
    const char* letters[] = {"Z", "X", "C", "M", "N"};
    const char* boxes[] = {"comboBox_3", "comboBox_4", "comboBox_5", "comboBox_6", "comboBox_7"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(window.findChild<QComboBox*>(boxes[i])->currentText().toStdString(), letters[i]);
    }
}

// After the first read, the groups are connected. Changing the map directly and calling init()
// again checks radioButton_12, and this time its group writes "2" to the file.
TEST(prefcenterFirstInit, LaterInitWritesThroughTheGroups) {
    MainWindow window;
    // Another program changed the file; a reload and a new read pass the change through the groups.
    window.configuration().m_configMap["common/input_mode"] = "2";
    window.init();
    EXPECT_TRUE(window.findChild<QAbstractButton*>("radioButton_12")->isChecked());
    EXPECT_EQ(readIni().value("common/input_mode"), "2");
}

// ---- restore defaults, page by page ----

struct RestoreCase {
    // The page index used by pageEntry and by restoreName's table; the rows use pages 0 to 6.
    int page;
    QMap<QString, QString> stored;    // non-default values before start
    QMap<QString, QString> restored;  // the file after "恢复本页默认"
};

// Failure messages name the row by its page number.
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << "page " << c.page; }

class prefcenterRestoreDefaults : public testing::TestWithParam<RestoreCase> {};

// Reaches the page through the search entry's title, clicks pushButton_4, and then makes two
// checks. Every key in restored must hold its text; keys that already held it do not count as
// changes. Any key that changed must be listed in restored.
TEST_P(prefcenterRestoreDefaults, PageShownGoesBackToItsDefaults) {
    const RestoreCase& c = GetParam();
    presetIni(c.stored);
    MainWindow window;
    // Navigation goes through the search handler rather than the navigation widget, so the
    // assertion below confirms the page really changed before the click.
    window.searchItemClicked(QString::fromUtf8(prefcenter::pageEntry(c.page).searchTitle));
    ASSERT_EQ(window.currentPage(), c.page);
    const QMap<QString, QString> before = readIni();
    QTest::mouseClick(window.findChild<QPushButton*>("pushButton_4"), Qt::LeftButton);
    const QMap<QString, QString> after = readIni();
    const QMap<QString, QString> changed = changedKeys(before, after);
    for (auto it = c.restored.constBegin(); it != c.restored.constEnd(); ++it) {
        EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
        EXPECT_TRUE(c.restored.contains(it.key())) << "unexpected write of " << it.key().toStdString();
    }
}

// Page 1 restores nothing, so its click must leave the page-0 key input_mode at "2". Page 2 also
// writes the three shortcut values that were never preset, in "Ctrl+Shift+" form. Page 4 must
// leave double_phonetic_plan at "4", and page 5 leaves input_style, because neither is listed.
const RestoreCase kRestores[] = {
    {0,
     {{"common/status_bar_display", "0"},
      {"common/preliminary_word_num", "8"},
      {"common/input_mode", "2"},
      {"common/oneself_mode", "1"}},
     {{"common/status_bar_display", "1"},
      {"common/preliminary_word_num", "5"},
      {"common/input_mode", "1"},
      {"common/oneself_mode", "0"}}},
    {1, {{"common/input_mode", "2"}}, {}},
    {2,
     {{"shortcut/chinese_english_exchange", "2"},
      {"shortcut/exchange_handle", "0"},
      {"shortcut/page_turning_shortcut", "000"},
      {"shortcut/speech_shortcut_enable", "false"},
      {"shortcut/full_half_angle_enable", "false"},
      {"shortcut/speech_shortcut_value", "Ctrl+Shift+A"},
      {"shortcut/input_engine_value", "Ctrl+Shift+B"}},
     {{"shortcut/chinese_english_exchange", "1"},
      {"shortcut/exchange_handle", "1"},
      {"shortcut/page_turning_shortcut", "111"},
      {"shortcut/speech_shortcut_enable", "true"},
      {"shortcut/full_half_angle_enable", "true"},
      {"shortcut/speech_shortcut_value", "Ctrl+Shift+Z"},
      {"shortcut/input_engine_value", "Ctrl+Shift+X"},
      {"shortcut/chinese_english_punctuation_value", "Ctrl+Shift+C"},
      {"shortcut/simplified_traditional_value", "Ctrl+Shift+M"},
      {"shortcut/full_half_angle_value", "Ctrl+Shift+N"}}},
    {3,
     {{"speech/speech_operate_style", "2"}, {"speech/speech_language", "4"}},
     {{"speech/speech_operate_style", "1"}, {"speech/speech_language", "1"}}},
    {4,
     {{"phonetic/phonetic_habit", "2"},
      {"phonetic/full_phonetic_initials", "1"},
      {"phonetic/fuzzy_syllables", "101010101"},
      {"phonetic/double_phonetic_plan", "4"}},
     {{"phonetic/phonetic_habit", "1"},
      {"phonetic/full_phonetic_initials", "0"},
      {"phonetic/fuzzy_syllables", "000000000"}}},
    {5,
     {{"five_stroke/input_style", "1"},
      {"five_stroke/five_stroke_habit_decklink", "0"},
      {"five_stroke/five_stroke_habit_remind", "0"},
      {"five_stroke/five_stroke_enter_function", "2"}},
     {{"five_stroke/five_stroke_habit_decklink", "1"},
      {"five_stroke/five_stroke_habit_remind", "1"},
      {"five_stroke/five_stroke_enter_function", "1"}}},
    {6,
     {{"user_info/download_data_userdict", "false"},
      {"user_info/download_data_defined", "false"},
      {"user_info/download_data_config", "false"},
      {"user_info/upload_data_userdict", "false"},
      {"user_info/upload_data_defined", "false"},
      {"user_info/upload_data_config", "false"}},
     {{"user_info/download_data_userdict", "true"},
      {"user_info/download_data_defined", "true"},
      {"user_info/download_data_config", "true"},
      {"user_info/upload_data_userdict", "true"},
      {"user_info/upload_data_defined", "true"},
      {"user_info/upload_data_config", "true"}}},
};

// Converts the page number into the suite name; it relies on every row's page lying in 0–6, the
// size of this table.
std::string restoreName(const testing::TestParamInfo<RestoreCase>& info) {
    const char* names[] = {"Basic", "Dictionary", "Shortcut", "Speech", "Pinyin", "Wubi", "Account"};
    return names[info.param.page];
}

INSTANTIATE_TEST_SUITE_P(Pages, prefcenterRestoreDefaults, testing::ValuesIn(kRestores), restoreName);

// Restores pages 4 and 5 in turn on the same window. The stored plan and input style must survive
// both clicks, and radioButton_8 must stay checked.
TEST(prefcenterRestoreDefaultsMore, WubiKeepsInputStyleAndPinyinKeepsScheme) {
    presetIni({{"five_stroke/input_style", "1"}, {"phonetic/double_phonetic_plan", "6"}});
    MainWindow window;
    for (int page : {4, 5}) {
        window.searchItemClicked(QString::fromUtf8(prefcenter::pageEntry(page).searchTitle));
        QTest::mouseClick(window.findChild<QPushButton*>("pushButton_4"), Qt::LeftButton);
    }
    EXPECT_EQ(readIni().value("five_stroke/input_style"), "1");
    EXPECT_EQ(readIni().value("phonetic/double_phonetic_plan"), "6");
    EXPECT_TRUE(window.findChild<QAbstractButton*>("radioButton_8")->isChecked());
}

// The chooser opens modally when pushButton_3 is clicked. A stored plan of "3" is shown as index
// 2, and confirming index 5 writes "6", so the file holds the index plus one.
TEST(prefcenterSchemeChooser, OpensOnStoredSchemeAndWritesTheConfirmedOne) {
    presetIni({{"phonetic/phonetic_habit", "2"}, {"phonetic/double_phonetic_plan", "3"}});
    MainWindow window;
    // The window is shown before the clicks, and the chooser is checked to be hidden before any
    // click.
    window.show();
    Dialog* chooser = window.findChild<PinyinPage*>()->chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(chooser->isVisible());
    auto* list = chooser->findChild<QComboBox*>("comboBox");
    int shownIndex = -1;
    bool shownModal = false;
    // A zero-delay timer runs only when events are processed. Here that happens inside the
    // chooser's own loop, opened by the click below, while the chooser is visible. If the click
    // returned without processing events, shownIndex would still be -1 at the checks.
    QTimer::singleShot(0, chooser, [&] {
        shownModal = chooser->isVisible();
        shownIndex = list->currentIndex();
        list->setCurrentIndex(5);
        chooser->findChild<QPushButton*>("pushButton_2")->click();  // "确定"
    });
    // This call returns only after the queued lambda has pressed a button that closes the chooser.
    QTest::mouseClick(window.findChild<QPushButton*>("pushButton_3"), Qt::LeftButton);
    EXPECT_TRUE(shownModal);
    EXPECT_EQ(shownIndex, 2);
    EXPECT_EQ(readIni().value("phonetic/double_phonetic_plan"), "6");

    // A cancelled pick is dropped: the next opening shows the confirmed scheme.
    QTimer::singleShot(0, chooser, [&] {
        list->setCurrentIndex(0);
        chooser->findChild<QPushButton*>("pushButton_3")->click();  // "取消"
    });
    QTest::mouseClick(window.findChild<QPushButton*>("pushButton_3"), Qt::LeftButton);
    EXPECT_EQ(readIni().value("phonetic/double_phonetic_plan"), "6");
    // The chooser is opened a third time and closed straight away. It shows index 5, not the
    // cancelled 0, so opening restores the confirmed scheme.
    QTimer::singleShot(0, chooser, [&] {
        shownIndex = list->currentIndex();
        chooser->findChild<QPushButton*>("pushButton_3")->click();
    });
    QTest::mouseClick(window.findChild<QPushButton*>("pushButton_3"), Qt::LeftButton);
    EXPECT_EQ(shownIndex, 5);
}

// Checking a radio button unchecks the other button in its exclusive group. Only the newly checked
// one may write, so each key must log exactly one "found key=" message.
TEST(prefcenterExclusiveGroups, OnlyTheNewlyCheckedButtonWrites) {
    const struct {
        const char* control;
        const char* key;
        const char* value;
    } cases[] = {
        {"radioButton_7", "phonetic/phonetic_habit", "2"},
        {"radioButton_6", "phonetic/phonetic_habit", "1"},
        {"radioButton_12", "common/input_mode", "2"},
        {"radioButton_10", "five_stroke/five_stroke_enter_function", "2"},
        {"radioButton_8", "five_stroke/input_style", "1"},
        {"radioButton_5", "speech/speech_operate_style", "2"},
        {"radioButton_2", "shortcut/chinese_english_exchange", "2"},
    };
    MainWindow window;
    // A new capture is created for each case, and the cases run in order on one window, so each
    // count covers only its own setChecked.
    for (const auto& c : cases) {
        MessageCapture capture;
        window.findChild<QAbstractButton*>(c.control)->setChecked(true);
        EXPECT_EQ(MessageCapture::count(QString("found key=%1 ").arg(c.key)), 1) << c.control;
        EXPECT_EQ(readIni().value(c.key).toStdString(), c.value) << c.control;
    }
}
