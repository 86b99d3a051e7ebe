// The wizard's decisions that need no window: the step table, the read rules
// of the stored settings and the keys written on finishing.
#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "wizardchoices.h"
#include "wizardsteps.h"

using namespace firstrun;

namespace {

// One expected row of the step table: the step number, whether the pinyin mode button is checked,
// the expected action for the previous, next and finish buttons, the page to show and the step-bar
// label looks.
struct StepCase {
    int step;
    bool pinyin;
    Visibility previous, next, finish;
    int page;
    std::vector<std::string> looks;  // "label:picture:current"
};

// Flattens each look into one string so a whole row compares in one EXPECT_EQ and prints readably
// on mismatch; label 1 with picture flow22 that is current becomes "1:flow22:1".
std::vector<std::string> describe(const std::vector<StepLabelLook>& looks) {
    std::vector<std::string> out;
    for (const StepLabelLook& look : looks) {
        out.push_back(std::to_string(look.label) + ":" + look.picture + ":" + (look.current ? "1" : "0"));
    }
    return out;
}

// Every step from 0 to 3 is checked in both modes. Only step 1 depends on the mode: kPinyinPage
// for pinyin, kWubiPage for wubi. Step 0 hides previous and finish, and step 3 hides next and
// shows finish. The looks cover only the current label and its neighbours. The current label uses
// the doubled picture name and current 1, and the labels beside it use plain pictures.
TEST(firstrunSteps, EachStepShowsItsPageButtonsAndLabels) {
    // Keep means the button is left as it already is, so a row's Keep depends on the step shown
    // before it.
    const Visibility K = Visibility::Keep, S = Visibility::Show, H = Visibility::Hide;
    const StepCase cases[] = {
        {0, true, H, K, H, kBasicPage, {"0:flow11:1", "1:flow2:0"}},
        {0, false, H, K, H, kBasicPage, {"0:flow11:1", "1:flow2:0"}},
        {1, true, S, K, K, kPinyinPage, {"0:flow1:0", "1:flow22:1", "2:flow2:0"}},
        {1, false, S, K, K, kWubiPage, {"0:flow1:0", "1:flow22:1", "2:flow2:0"}},
        {2, true, S, S, H, kKeysPage, {"1:flow2:0", "2:flow22:1", "3:flow3:0"}},
        {2, false, S, S, H, kKeysPage, {"1:flow2:0", "2:flow22:1", "3:flow3:0"}},
        {3, true, S, H, S, kFinishPage, {"2:flow2:0", "3:flow33:1"}},
        {3, false, S, H, S, kFinishPage, {"2:flow2:0", "3:flow33:1"}},
    };
    for (const StepCase& c : cases) {
        // The same expectations run eight times, so each failure is tagged with its step and mode.
        SCOPED_TRACE(testing::Message() << "step " << c.step << (c.pinyin ? " pinyin" : " wubi"));
        const StepView view = stepView(c.step, c.pinyin);
        EXPECT_TRUE(view.known);
        EXPECT_EQ(view.previous, c.previous);
        EXPECT_EQ(view.next, c.next);
        EXPECT_EQ(view.finish, c.finish);
        EXPECT_EQ(view.page, c.page);
        EXPECT_EQ(describe(view.looks), c.looks);
    }
}

// A step below 0 or past 3 gives known false and no looks, which lets a caller return without
// touching any button, page or label.
TEST(firstrunSteps, StepsOutsideTheWizardChangeNothing) {
    for (int step : {-1, 4, 100}) {
        const StepView view = stepView(step, true);
        EXPECT_FALSE(view.known) << step;
        EXPECT_TRUE(view.looks.empty()) << step;
    }
}

// The style sheet has a fixed font, white text for the current step and black otherwise, and the
// picture as a border image read from :/images/<name>.png.
TEST(firstrunSteps, LabelStyleCarriesPictureAndTextColour) {
    EXPECT_EQ(stepLabelStyle("flow11", true),
              "font: 9pt 'Noto Sans Display';color:#ffffff;border-image: url(:/images/flow11.png);");
    EXPECT_EQ(stepLabelStyle("flow2", false),
              "font: 9pt 'Noto Sans Display';color:#000000;border-image: url(:/images/flow2.png);");
}

// Stored values as the settings map holds them, all strings. Each read test starts from a copy of
// this map and changes at most a few keys.
QMap<QString, QVariant> defaults() {
    return {{"common/input_mode", "1"},
            {"common/preliminary_word_num", "5"},
            {"common/status_bar_display", "1"},
            {"common/oneself_mode", "0"},
            {"five_stroke/five_stroke_enter_function", "1"},
            {"five_stroke/five_stroke_habit_decklink", "1"},
            {"five_stroke/five_stroke_habit_remind", "1"},
            {"five_stroke/input_style", "2"},
            {"phonetic/double_phonetic_plan", "1"},
            {"phonetic/full_phonetic_initials", "0"},
            {"phonetic/fuzzy_syllables", "000000000"},
            {"phonetic/phonetic_habit", "1"},
            {"shortcut/chinese_english_exchange", "1"},
            {"shortcut/exchange_handle", "1"},
            {"shortcut/page_turning_shortcut", "111"}};
}

// The defaults read as follows: input_mode "1" gives pinyin, phonetic_habit "1" gives full pinyin,
// fuzzy "000000000" gives nine unchecked pairs, and "111" gives all three page-turning keys.
// input_style "2" gives pure wubi, so wubiPinyin is false.
TEST(firstrunRead, DefaultsGiveTheFormsLook) {
    WizardChoices c;
    applyStoredSettings(defaults(), c);
    EXPECT_EQ(c.inputMode, kPinyinMode);
    EXPECT_EQ(c.candidateCount, "5");
    EXPECT_FALSE(c.hideStatusBar);
    EXPECT_FALSE(c.exclusiveMode);
    EXPECT_TRUE(c.fullPinyin);
    EXPECT_FALSE(c.initials);
    EXPECT_EQ(c.fuzzy, (std::array<bool, 9>{}));
    EXPECT_FALSE(c.wubiPinyin);
    EXPECT_TRUE(c.autoCommit);
    EXPECT_TRUE(c.remind);
    EXPECT_TRUE(c.enterCommits);
    EXPECT_EQ(c.exchange, Exchange::Shift);
    EXPECT_TRUE(c.keepOnSwitch);
    EXPECT_EQ(c.pageTurning, (std::array<bool, 3>{{true, true, true}}));
}

// One stored value changed against the defaults, and what the choices show then.
struct ReadCase {
    const char* key;
    QVariant value;
    // Checked against the choices after the read; it returns true when the rule held.
    std::function<bool(const WizardChoices&)> holds;
    // Printed with the key and value when the predicate fails.
    const char* what;
};

// Rules shown by these cases. Any input_mode other than "1" is wubi. A candidate count outside
// 3..9 leaves "5". Only status_bar_display "0" hides the bar. Any non-zero oneself_mode turns
// exclusive mode on. The fuzzy and page-turning strings are read by position.
TEST(firstrunRead, EachKeyFollowsItsRule) {
    const ReadCase cases[] = {
        {"common/input_mode", "2", [](const WizardChoices& c) { return c.inputMode == kWubiMode; },
         "2 is wubi"},
        {"common/input_mode", "7", [](const WizardChoices& c) { return c.inputMode == kWubiMode; },
         "not 1 is wubi"},
        {"common/preliminary_word_num", "9", [](const WizardChoices& c) { return c.candidateCount == "9"; },
         "9"},
        {"common/preliminary_word_num", "12", [](const WizardChoices& c) { return c.candidateCount == "5"; },
         "outside 3..9 keeps 5"},
        {"common/status_bar_display", "0", [](const WizardChoices& c) { return c.hideStatusBar; }, "0 hides"},
        {"common/status_bar_display", "2", [](const WizardChoices& c) { return !c.hideStatusBar; },
         "2 shows"},
        {"common/oneself_mode", "3", [](const WizardChoices& c) { return c.exclusiveMode; }, "non-zero"},
        {"phonetic/phonetic_habit", "2", [](const WizardChoices& c) { return !c.fullPinyin; }, "double"},
        {"phonetic/full_phonetic_initials", "1", [](const WizardChoices& c) { return c.initials; },
         "initials"},
        {"phonetic/fuzzy_syllables", "100000001",
         [](const WizardChoices& c) {
             // "100000001": only the first and ninth characters are 1, so only fuzzy[0] and
             // fuzzy[8] are set.
             return c.fuzzy ==
                    std::array<bool, 9>{{true, false, false, false, false, false, false, false, true}};
         },
         "z=zh and in=ing"},
        {"phonetic/fuzzy_syllables", "01",
         [](const WizardChoices& c) {
             // A two-character row sets only its leading positions: fuzzy[1] from the "1", and the
             // seven missing positions stay false.
             return c.fuzzy ==
                    std::array<bool, 9>{{false, true, false, false, false, false, false, false, false}};
         },
         "short row"},
        {"five_stroke/input_style", "1", [](const WizardChoices& c) { return c.wubiPinyin; }, "wubi pinyin"},
        {"five_stroke/five_stroke_habit_decklink", "0", [](const WizardChoices& c) { return !c.autoCommit; },
         "0"},
        {"five_stroke/five_stroke_habit_remind", "0", [](const WizardChoices& c) { return !c.remind; }, "0"},
        {"five_stroke/five_stroke_enter_function", "2",
         [](const WizardChoices& c) { return !c.enterCommits; }, "clears"},
        {"shortcut/chinese_english_exchange", "2",
         [](const WizardChoices& c) { return c.exchange == Exchange::Ctrl; }, "ctrl"},
        {"shortcut/chinese_english_exchange", "0",
         [](const WizardChoices& c) { return c.exchange == Exchange::None; }, "none"},
        {"shortcut/exchange_handle", "0", [](const WizardChoices& c) { return !c.keepOnSwitch; }, "0"},
        {"shortcut/page_turning_shortcut", "1",
         [](const WizardChoices& c) {
             // "1" fills only the first of three positions, and the other two come out false.
             return c.pageTurning == std::array<bool, 3>{{true, false, false}};
         },
         "short row"},
        {"shortcut/page_turning_shortcut", "010",
         [](const WizardChoices& c) {
             return c.pageTurning == std::array<bool, 3>{{false, true, false}};
         },
         "010"},
    };
    for (const ReadCase& rc : cases) {
        // Each case starts from fresh defaults, and insert replaces that key's value, so exactly
        // one stored value differs.
        QMap<QString, QVariant> stored = defaults();
        stored.insert(rc.key, rc.value);
        WizardChoices c;
        applyStoredSettings(stored, c);
        // The failure message names the key, its value and the rule being tested.
        EXPECT_TRUE(rc.holds(c)) << rc.key << " = " << rc.value.toString().toStdString() << ": " << rc.what;
    }
}

// A decklink value of "5" is neither of the values the rule reads, so autoCommit keeps whatever
// the choices held before the read. remind "1" still sets its check.
TEST(firstrunRead, ChecksLeftAloneByAnyOtherValueStayAsTheFormHasThem) {
    QMap<QString, QVariant> stored = defaults();
    stored.insert("five_stroke/five_stroke_habit_decklink", "5");
    stored.insert("five_stroke/five_stroke_habit_remind", "1");
    WizardChoices c;
    // Starts unchecked so the test can tell a value left alone from one the read set to true.
    c.autoCommit = false;  // as if the form had it unchecked
    applyStoredSettings(stored, c);
    EXPECT_FALSE(c.autoCommit);
    EXPECT_TRUE(c.remind);
}

// "4", "7" and the integer 1 come back as stored. "0", "8", a non-number and an empty QVariant all
// fall back to "1".
TEST(firstrunPlan, StoredSchemeIsKeptWhenTheChooserKnowsIt) {
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant("4"), "4"}, {QVariant("7"), "7"}, {QVariant(1), "1"}, {QVariant("0"), "1"},
        {QVariant("8"), "1"}, {QVariant("x"), "1"}, {QVariant(), "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedPlan(c.first), c.second) << c.first.toString().toStdString();
    }
}

// Collects just the keys of the entries, so their order can be compared as a whole.
std::vector<std::string> keysOf(const QVector<SettingsEntry>& entries) {
    std::vector<std::string> keys;
    for (const SettingsEntry& e : entries) keys.push_back(e.first.toStdString());
    return keys;
}

// Collects the values in the same order as keysOf, so index i of both lists is one entry.
std::vector<std::string> valuesOf(const QVector<SettingsEntry>& entries) {
    std::vector<std::string> values;
    for (const SettingsEntry& e : entries) values.push_back(e.second.toStdString());
    return values;
}

// Every mode writes the four common keys first, then its own keys, then the three shortcut keys.
// Full pinyin writes the initials and no scheme, and double pinyin writes the scheme and no
// initials. Wubi writes four five_stroke keys and no phonetic keys.
TEST(firstrunWrite, EachModeWritesOnlyItsKeysInOrder) {
    struct WriteCase {
        const char* what;
        WizardChoices choices;
        std::vector<std::string> keys;
        std::vector<std::string> values;
    };
    // Default choices except fuzzy pairs 0 and 8 checked and initials off. This gives fuzzy
    // "100000001" and initials "0".
    WizardChoices full;
    full.fuzzy[0] = true;
    full.fuzzy[8] = true;
    full.initials = false;
    // Double pinyin with scheme "4", the bar hidden (status "0") and Ctrl exchange ("2"), which
    // show up as the values "0", "2", "4" and "2".
    WizardChoices twin;
    twin.fullPinyin = false;
    twin.plan = "4";
    twin.hideStatusBar = true;
    twin.exchange = Exchange::Ctrl;
    // Pure wubi gives input_style "2". Enter clearing the code gives "2", exchange None gives "0",
    // and pageTurning true,false,true gives "101".
    WizardChoices wubi;
    wubi.inputMode = kWubiMode;
    wubi.wubiPinyin = false;
    wubi.remind = false;
    wubi.enterCommits = false;
    wubi.exclusiveMode = false;
    wubi.exchange = Exchange::None;
    wubi.keepOnSwitch = false;
    wubi.pageTurning = {{true, false, true}};
    wubi.candidateCount = "7";

    const std::vector<std::string> common = {"common/input_mode", "common/preliminary_word_num",
                                             "common/status_bar_display", "common/oneself_mode"};
    const std::vector<std::string> keys = {"shortcut/chinese_english_exchange", "shortcut/exchange_handle",
                                           "shortcut/page_turning_shortcut"};
    // The first list is taken by value, so appending the other two leaves the shared common list
    // unchanged.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b,
                   const std::vector<std::string>& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    // Values follow the keys one for one. Full pinyin's oneself_mode "1" and exchange "1" come
    // from the default choices, since full changes neither.
    const WriteCase cases[] = {
        {"full pinyin",
         full,
         join(common,
              {"phonetic/phonetic_habit", "phonetic/full_phonetic_initials", "phonetic/fuzzy_syllables"},
              keys),
         {"1", "5", "1", "1", "1", "0", "100000001", "1", "1", "111"}},
        {"double pinyin",
         twin,
         join(common,
              {"phonetic/phonetic_habit", "phonetic/double_phonetic_plan", "phonetic/fuzzy_syllables"}, keys),
         {"1", "5", "0", "1", "2", "4", "000000000", "2", "1", "111"}},
        {"wubi",
         wubi,
         join(common,
              {"five_stroke/input_style", "five_stroke/five_stroke_habit_decklink",
               "five_stroke/five_stroke_habit_remind", "five_stroke/five_stroke_enter_function"},
              keys),
         {"2", "7", "1", "0", "2", "1", "0", "2", "0", "0", "101"}},
    };
    // Keys and values are compared separately, so a failure shows whether the order or a value is
    // wrong.
    for (const WriteCase& c : cases) {
        const QVector<SettingsEntry> entries = settingsToWrite(c.choices);
        EXPECT_EQ(keysOf(entries), c.keys) << c.what;
        EXPECT_EQ(valuesOf(entries), c.values) << c.what;
    }
}

}  // namespace
