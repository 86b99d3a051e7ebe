/*
 * Tests the hotkeytext helpers. parseKey is driven by a table of key texts, and a refusal must
 * leave both outputs as they were. decodeQtEscapes is checked on well-formed and malformed
 * escapes. isCtrlShift and ctrlAltToCtrlShift are checked on the same inputs, so each row shows
 * both the test and the in-place rewrite.
 */
#include "hotkey_text.h"

#include <fcitx-utils/keysym.h>
#include <gtest/gtest.h>

namespace {

const unsigned kCtrlShift = FcitxKeyState_Ctrl | FcitxKeyState_Shift;

struct KeyCase {
    const char* text;
    bool ok;
    unsigned sym;
    unsigned state;
};

// Rows marked true with sym 0 parse but name no known key, so the hotkey never fires. Escaped
// characters are decoded before the key is read, and a decoded character missing from the key
// table refuses the whole text.
const KeyCase kKeyCases[] = {
    {"Ctrl+Shift+Backspace", true, 0xFF08, kCtrlShift},
    {"Ctrl+Shift+End", true, 0xFF57, kCtrlShift},
    {"Ctrl+Shift+F1", true, 0xFFBE, kCtrlShift},
    {"Ctrl+Shift+F10", true, 0xFFC7, kCtrlShift},
    {"Ctrl+Shift+F0", true, 0, kCtrlShift},   // no such function key
    {"Ctrl+Shift+F01", true, 0, kCtrlShift},  // nor a padded one
    {"Ctrl+Shift+9", true, '9', kCtrlShift},
    {"Ctrl+Shift+plus", true, 0x2B, kCtrlShift},
    {"Ctrl+Shift+*", true, '*', kCtrlShift},
    {"Ctrl+Shift+/", true, '/', kCtrlShift},
    {"Alt+Shift+;", true, ';', FcitxKeyState_Alt | FcitxKeyState_Shift},
    {"Super+=", true, '=', FcitxKeyState_Super},
    {"Ctrl+Shift+\\x2192", true, 0xFF53, kCtrlShift},
    {"无+Ctrl+Shift+Z", true, 'Z', kCtrlShift},  // the last key named wins
    {"Ctrl+Shift+Z+无", false, 0, 0},
    {"Ctrl+Shift+\\x65E0", false, 0, 0},
};

class HotkeyTextKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HotkeyTextKeyTest, ReadsTokens) {
    const KeyCase& c = GetParam();
    // Sentinels that no case expects, so any write on refusal shows up as a changed value.
    unsigned sym = 0x1234;
    unsigned state = 0x99;
    ASSERT_EQ(c.ok, hotkeytext::parseKey(c.text, &sym, &state)) << c.text;
    if (c.ok) {
        EXPECT_EQ(c.sym, sym) << c.text;
        EXPECT_EQ(c.state, state) << c.text;
    } else {
        EXPECT_EQ(0x1234u, sym) << "outputs untouched on refusal";
        EXPECT_EQ(0x99u, state);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HotkeyTextKeyTest, ::testing::ValuesIn(kKeyCases));

TEST(HotkeyTextTest, NoTextIsRefused) {
    unsigned sym = 7;
    unsigned state = 8;
    EXPECT_FALSE(hotkeytext::parseKey(nullptr, &sym, &state));
    EXPECT_EQ(7u, sym);
    EXPECT_EQ(8u, state);
}

TEST(HotkeyTextTest, DecodesQtEscapes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\x41", "A"},
        {"\\x3b1", "α"},
        {"\\x65e0a", "无a"},  // four digits at most
        {"\\xzz", "\\xzz"},
        {"\\n", "\\n"},
        {"\\\"", "\""},
        {"\"\"", ""},
        {"\"a", "\"a"},
        {"a\\", "a\\"},
        {"\"Ctrl+Shift+\\x2190\"", "Ctrl+Shift+←"},
    };
    // Malformed escapes such as a bad hex digit, an unknown letter or a trailing backslash pass
    // through unchanged. A double quote is dropped only as an escaped quote or a closed pair, so a
    // lone leading quote stays.
    for (const auto& c : cases) EXPECT_EQ(c.out, hotkeytext::decodeQtEscapes(c.in)) << c.in;
}

TEST(HotkeyTextTest, CtrlShiftAndTheAltRewrite) {
    const struct {
        const char* in;
        bool ctrlShift;
        bool rewritten;
        const char* out;
    } cases[] = {
        {"Ctrl+Shift+Z", true, false, "Ctrl+Shift+Z"},
        {"Ctrl+Alt+Z", false, true, "Ctrl+Shift+Z"},
        {"Alt+Ctrl+F5", false, true, "Shift+Ctrl+F5"},
        {"Alt+Z", false, false, "Alt+Z"},
        {"Ctrl+Z", false, false, "Ctrl+Z"},
        {"", false, false, ""},
    };
    // Alt is replaced by Shift where it stands, so "Alt+Ctrl+F5" becomes "Shift+Ctrl+F5". Alt
    // without Ctrl, as in "Alt+Z", is left alone and reported as not rewritten.
    for (const auto& c : cases) {
        EXPECT_EQ(c.ctrlShift, hotkeytext::isCtrlShift(c.in)) << c.in;
        std::string text = c.in;
        EXPECT_EQ(c.rewritten, hotkeytext::ctrlAltToCtrlShift(text)) << c.in;
        EXPECT_EQ(c.out, text) << c.in;
    }
}

}  // namespace
