// The settings pages' rules without widgets.
#include <gtest/gtest.h>

#include <QStringList>

#include "navigation.h"
#include "settingsrules.h"
#include "shortcutrules.h"

using namespace prefcenter;

// Exercises the settings pages' rule functions with table-driven cases and no widgets. Each test
// builds a local array of inputs and expected results, loops over it, and streams the input beside
// every check so a failing row can be found. The rules covered are: reading stored text into
// booleans and combo-box indexes; reading and rewriting positional "0"/"1" flag rows; mapping a
// radio or check group id to the single settings key and value it writes; shortcut keys, letters
// and conflicts; page lookup from search text; and the start-up "login" argument.
TEST(prefcenterReadRules, BooleansFollowQtsTextRule) {
    // The cases follow QVariant's string-to-bool rule. Only empty, "0" and "false" in any letter
    // case read false, so "no" reads true. Real bools pass through, and a null QVariant reads
    // false.
    const struct {
        QVariant value;
        bool expected;
    } cases[] = {{QString(), false},
                 {"0", false},
                 {"false", false},
                 {"FALSE", false},
                 {"False", false},
                 {"true", true},
                 {"1", true},
                 {"yes", true},
                 {"no", true},
                 {QVariant(true), true},
                 {QVariant(false), false},
                 {QVariant(), false}};
    for (const auto& c : cases) {
        // The streamed text names the failing case. A null or empty value prints as nothing.
        EXPECT_EQ(readBool(c.value), c.expected) << c.value.toString().toStdString();
    }
}

TEST(prefcenterReadRules, StatusBarBoxIsTickedUnlessOne) {
    // The box is unticked only for exactly "1". Empty text, "2" and " 1" with a leading space all
    // tick it, so the value is not trimmed.
    const struct {
        const char* value;
        bool checked;
    } cases[] = {{"1", false}, {"0", true}, {"", true}, {"2", true}, {" 1", true}};
    for (const auto& c : cases) EXPECT_EQ(statusBarBoxChecked(c.value), c.checked) << c.value;
}

TEST(prefcenterReadRules, SpeechLanguageIndexOnlyForOneToTen) {
    // "1" to "10" map to the value minus one, e.g. "3" gives 2 and "10" gives 9. Anything else
    // gives -1, including "0", "11", negative numbers, letters and trailing characters such as
    // "2x".
    const struct {
        const char* value;
        int index;
    } cases[] = {{"1", 0},   {"3", 2},   {"10", 9},   {"0", -1}, {"", -1},
                 {"11", -1}, {"-1", -1}, {"abc", -1}, {"2x", -1}};
    for (const auto& c : cases) EXPECT_EQ(speechLanguageIndex(c.value), c.index) << c.value;
}

TEST(prefcenterReadRules, CandidateCountEntries) {
    // Index 0 is "3", so "5" gives 2 and "9" gives 6. Values outside 3 to 9 give -1. So does "05",
    // even though it names 5, which shows the text must match exactly.
    const struct {
        const char* value;
        int index;
    } cases[] = {{"3", 0}, {"5", 2}, {"9", 6}, {"2", -1}, {"10", -1}, {"", -1}, {"05", -1}};
    for (const auto& c : cases) EXPECT_EQ(candidateCountIndex(c.value), c.index) << c.value;
}

TEST(prefcenterFlagRows, ReadPositionsPastTheEndAsOff) {
    // A position is on only when its character is '1'. A position at or past the end, a negative
    // position, or any other character such as 'x' reads as off.
    const struct {
        const char* row;
        int pos;
        bool on;
    } cases[] = {{"111", 0, true}, {"011", 0, false}, {"101", 1, false}, {"1", 1, false},
                 {"", 0, false},   {"11", 2, false},  {"x1", 0, false},  {"111", -1, false}};
    for (const auto& c : cases) EXPECT_EQ(flagAt(c.row, c.pos), c.on) << c.row << " " << c.pos;
}

TEST(prefcenterFlagRows, ChangeOneCharacterAndPadShortRows) {
    // withFlag returns a new row with one position set to '1' or '0'. A row too short to hold the
    // position is padded with '0' first, e.g. "" at position 8 becomes eight zeros then "1".
    // Characters beyond the position are kept.
    const struct {
        const char* row;
        int pos;
        bool on;
        const char* expected;
    } cases[] = {
        {"111", 0, false, "011"},  {"000000000", 0, true, "100000000"}, {"000000000", 8, true, "000000001"},
        {"11", 2, true, "111"},  // ends just before: appended
        {"1", 2, true, "101"},   // shorter still: padded, the change is kept
        {"", 1, false, "00"},      {"", 8, true, "000000001"},          {"1x1", 1, true, "111"},
        {"0110", 3, true, "0111"},  // longer rows keep their tail
    };
    // Comparing as std::string makes a mismatch print both rows as text.
    for (const auto& c : cases) {
        EXPECT_EQ(withFlag(c.row, c.pos, c.on).toStdString(), c.expected) << c.row << " " << c.pos;
    }
}

TEST(prefcenterGroupWrites, EveryIdOfTheElevenGroups) {
    // The cache holds values already read from the settings. Flag-group ids take their current row
    // from it and change one position, while the other groups ignore it.
    QMap<QString, QVariant> cache;
    cache["shortcut/page_turning_shortcut"] = "111";
    cache["phonetic/fuzzy_syllables"] = "000000000";
    // Radio ids write their place in the group only when checked: 1–2 and 9–12 write "1"/"2", 3–5
    // write "0" to "2", and 24–25 and 28–29 write "1"/"2". Ids 6–8 are page-turning positions 0 to
    // 2, and 13–21 are fuzzy-syllable positions 0 to 8 (17 is position 4). These flag ids write in
    // both states. Ids 22, 23, 0, 41 and -1 write nothing.
    const struct {
        int id;
        bool checked;
        const char* key;  // nullptr: nothing written
        QVariant value;
    } cases[] = {
        {1, true, "common/input_mode", "1"},
        {2, true, "common/input_mode", "2"},
        {1, false, nullptr, {}},
        {2, false, nullptr, {}},
        {3, true, "shortcut/chinese_english_exchange", "0"},
        {4, true, "shortcut/chinese_english_exchange", "1"},
        {5, true, "shortcut/chinese_english_exchange", "2"},
        {4, false, nullptr, {}},
        {6, false, "shortcut/page_turning_shortcut", "011"},
        {7, false, "shortcut/page_turning_shortcut", "101"},
        {8, false, "shortcut/page_turning_shortcut", "110"},
        {8, true, "shortcut/page_turning_shortcut", "111"},
        {9, true, "speech/speech_operate_style", "1"},
        {10, true, "speech/speech_operate_style", "2"},
        {10, false, nullptr, {}},
        {11, true, "phonetic/phonetic_habit", "1"},
        {12, true, "phonetic/phonetic_habit", "2"},
        {11, false, nullptr, {}},
        {13, true, "phonetic/fuzzy_syllables", "100000000"},
        {17, true, "phonetic/fuzzy_syllables", "000010000"},
        {21, true, "phonetic/fuzzy_syllables", "000000001"},
        {21, false, "phonetic/fuzzy_syllables", "000000000"},
        {22, true, nullptr, {}},
        {23, true, nullptr, {}},
        {24, true, "five_stroke/input_style", "1"},
        {25, true, "five_stroke/input_style", "2"},
        {25, false, nullptr, {}},
        {26, true, "five_stroke/five_stroke_habit_decklink", "1"},
        {26, false, "five_stroke/five_stroke_habit_decklink", "0"},
        {27, true, "five_stroke/five_stroke_habit_remind", "1"},
        {27, false, "five_stroke/five_stroke_habit_remind", "0"},
        {28, true, "five_stroke/five_stroke_enter_function", "1"},
        {29, true, "five_stroke/five_stroke_enter_function", "2"},
        {28, false, nullptr, {}},
        {30, false, "shortcut/speech_shortcut_enable", false},
        {31, true, "shortcut/input_engine_enable", true},
        {32, false, "shortcut/chinese_english_punctuation_enable", false},
        {33, false, "shortcut/simplified_traditional_enable", false},
        {34, true, "shortcut/full_half_angle_enable", true},
        {35, false, "user_info/download_data_userdict", false},
        {36, false, "user_info/download_data_defined", false},
        {37, true, "user_info/download_data_config", true},
        {38, false, "user_info/upload_data_userdict", false},
        {39, false, "user_info/upload_data_defined", false},
        {40, true, "user_info/upload_data_config", true},
        {0, true, nullptr, {}},
        {41, true, nullptr, {}},
        {-1, false, nullptr, {}},
    };
    // Every case starts from the same cached rows. For example, id 7 unchecked gives "101" from
    // "111", not from the row an earlier case returned.
    for (const auto& c : cases) {
        const auto write = groupWrite(c.id, c.checked, cache);
        // A null expected key means groupWrite must return an empty optional.
        if (!c.key) {
            EXPECT_FALSE(write.has_value()) << c.id;
            continue;
        }
        ASSERT_TRUE(write.has_value()) << c.id;
        EXPECT_EQ(write->key.toStdString(), c.key) << c.id;
        EXPECT_EQ(write->value, c.value) << c.id << " " << write->value.toString().toStdString();
        // The value's type must match as well. Ids 26–27 write the text "1"/"0", while ids 30–40
        // write real bools, so text "1" and true are not interchangeable.
        EXPECT_EQ(write->value.type(), c.value.type()) << c.id;
    }
}

TEST(prefcenterGroupWrites, ShortFlagRowsArePaddedNotLost) {
    QMap<QString, QVariant> cache;
    // The row is a single character. Id 8 sets position 2, so the existing '1' is kept and the gap
    // is padded: "1" becomes "101".
    cache["shortcut/page_turning_shortcut"] = "1";
    auto write = groupWrite(8, true, cache);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->value.toString(), "101");
    // A missing row reads empty.
    write = groupWrite(15, true, QMap<QString, QVariant>());
    ASSERT_TRUE(write);
    // Id 15 is fuzzy-syllable position 2 (id 13 is position 0). It gives "001", padded only up to
    // that position and not to the full nine characters.
    EXPECT_EQ(write->value.toString(), "001");
}

TEST(prefcenterShortcuts, KeysLettersAndValues) {
    // Five keys and letters are listed in shortcut index order. Indexes 5 and -1 give an empty
    // key.
    const char* keys[] = {"shortcut/speech_shortcut_value", "shortcut/input_engine_value",
                          "shortcut/chinese_english_punctuation_value",
                          "shortcut/simplified_traditional_value", "shortcut/full_half_angle_value"};
    const char* letters[] = {"Z", "X", "C", "M", "N"};
    for (int i = 0; i < kShortcutCount; ++i) {
        EXPECT_EQ(shortcutKey(i).toStdString(), keys[i]);
        EXPECT_EQ(shortcutDefaultLetter(i).toStdString(), letters[i]);
    }
    EXPECT_TRUE(shortcutKey(5).isEmpty());
    EXPECT_TRUE(shortcutKey(-1).isEmpty());
    // The stored value is "Ctrl+Shift+" followed by the letter.
    EXPECT_EQ(shortcutValue("A"), "Ctrl+Shift+A");
}

TEST(prefcenterShortcuts, StoredValueShowsItsThirdPieceOnly) {
    // Only text that splits on '+' into exactly three pieces yields a letter: the third piece,
    // whatever the first two are, e.g. "a+b+c" gives "c". Fewer or more pieces give a null string,
    // meaning the box is left as it is. "++" yields empty text.
    const struct {
        const char* value;
        const char* letter;  // nullptr: box unchanged
    } cases[] = {{"Ctrl+Shift+A", "A"}, {"Ctrl+Alt+Z", "Z"},           {"a+b+c", "c"}, {"", nullptr},
                 {"Ctrl+Z", nullptr},   {"Ctrl+Shift+Alt+Z", nullptr}, {"++", ""},     {"Z", nullptr}};
    for (const auto& c : cases) {
        const QString letter = shortcutLetter(c.value);
        if (!c.letter) {
            // The check is for null, not merely empty, because null is what marks the box as
            // unchanged.
            EXPECT_TRUE(letter.isNull()) << c.value;
        } else {
            EXPECT_EQ(letter.toStdString(), c.letter) << c.value;
        }
    }
}

TEST(prefcenterShortcuts, ConflictsAgainstOtherBoxesInIndexOrder) {
    // Boxes 1 and 4 both hold "X". The cases show other boxes are checked in index order before
    // the box's own letter. A letter held elsewhere is a Conflict naming the lowest other index:
    // box 4 with "X" reports 1, and box 1 with "X" reports 4. A box's own letter with no other
    // holder is Unchanged. Anything else is Accept, and both of these report -1. The comparison is
    // case-sensitive, so "z" does not clash with "Z".
    const QMap<int, QString> accepted{{0, "Z"}, {1, "X"}, {2, "C"}, {3, "M"}, {4, "X"}};
    const struct {
        int self;
        const char* letter;
        ShortcutCheck::Kind kind;
        int other;
    } cases[] = {
        {0, "A", ShortcutCheck::Accept, -1},    {1, "Z", ShortcutCheck::Conflict, 0},
        {0, "Z", ShortcutCheck::Unchanged, -1}, {0, "X", ShortcutCheck::Conflict, 1},
        {4, "X", ShortcutCheck::Conflict, 1},   {1, "X", ShortcutCheck::Conflict, 4},
        {2, "z", ShortcutCheck::Accept, -1},  // case-sensitive
        {3, "N", ShortcutCheck::Accept, -1},
    };
    for (const auto& c : cases) {
        const ShortcutCheck check = checkShortcut(accepted, c.self, c.letter);
        EXPECT_EQ(check.kind, c.kind) << c.self << c.letter;
        EXPECT_EQ(check.otherBox, c.other) << c.self << c.letter;
    }
}

TEST(prefcenterNavigation, PagesAndSearchTitles) {
    // Page i has the navigation label "label_" followed by i+3.
    const char* labels[] = {"label_3", "label_4", "label_5", "label_6", "label_7", "label_8", "label_9"};
    const char* captions[] = {"基本设置", "词库设置", "快捷键设置", "语音设置",
                              "拼音设置", "五笔设置", "用户账号"};
    for (int i = 0; i < kPageCount; ++i) {
        EXPECT_STREQ(pageEntry(i).label, labels[i]);
        EXPECT_STREQ(pageEntry(i).caption, captions[i]);
    }
    // Search text maps to a page through the title before "-->", and that title must match
    // exactly. Page 2's search title is "按键设置" while its caption is "快捷键设置", and the caption finds
    // nothing. A trailing space, text starting with "-->" or the miss row all give -1.
    const struct {
        const char* text;
        int page;
    } cases[] = {
        {"基本设置", 0},
        {"词库设置-->添加自定义短语", 1},
        {"按键设置-->减号等号", 2},
        {"按键设置", 2},
        {"快捷键设置", -1},
        {"语音设置-->普通话（中）", 3},
        {"拼音设置-->z=zh", 4},
        {"五笔设置", 5},
        {"用户账号-->账号名", 6},
        {"没有找到匹配项", -1},
        {"", -1},
        {"基本设置 ", -1},
        {"-->基本设置", -1},
    };
    // fromUtf8 is needed because the literals are UTF-8 bytes.
    for (const auto& c : cases) EXPECT_EQ(pageOfSearchText(QString::fromUtf8(c.text)), c.page) << c.text;
}

TEST(prefcenterStartUp, OneArgumentBeginningWithLoginOpensTheAccountPage) {
    // The result is true only for exactly two entries where the second starts with lowercase
    // "login". The program name counts as the first entry. Extra arguments, "Login", "logi" or an
    // empty list give false.
    const struct {
        QStringList args;
        bool login;
    } cases[] = {
        {{"prefcenter", "login"}, true},
        {{"prefcenter", "loginx"}, true},
        {{"prefcenter", "login=abc"}, true},
        {{"prefcenter"}, false},
        {{"prefcenter", "login", "x"}, false},
        {{"prefcenter", "logi"}, false},
        {{"prefcenter", "Login"}, false},
        {{"prefcenter", "xlogin"}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(startsWithLogin(c.args), c.login) << c.args.join(' ').toStdString();
}
