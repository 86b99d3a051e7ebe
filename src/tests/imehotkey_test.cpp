/*
 * Tests CIMEHotKeyMgr, first through its static helpers: key parsing, the Ctrl-plus-Shift check
 * and Qt escape decoding. It then checks registration against a real inputmethod.ini loaded into
 * the shared KestimeCfg singleton. The registration tests write a file, load it, then call
 * RegistHotKey, UpdateHotKey or UnRegistHotKey, and inspect the stored value strings and the
 * rewritten file. The last test runs registration on a full disk and fires the recorded fcitx
 * timeouts by hand to follow the save retry until it lands.
 */
#include "imehotkey.h"

#include <gtest/gtest.h>

#include "fcitx_kestime.h"
#include "full_disk.h"
#include "kestime_cfg.h"
#include "recording_fcitx.h"
#include "retry_delay.h"
#include "test_support.h"

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    unsigned sym;
    unsigned state;
};

const unsigned kCtrlShift = FcitxKeyState_Ctrl | FcitxKeyState_Shift;

// An empty text is accepted with sym and state 0. Spaces around each plus are allowed, a trailing
// "+" after a plus is the plus key itself, and with several keys named the last wins.
const ParseCase kParseCases[] = {
    {"Ctrl+Shift+Z", true, 0x5A, kCtrlShift},
    {"Shift+Ctrl+F5", true, 0xFFC2, kCtrlShift},
    {"Ctrl+Shift+F12", true, 0xFFC9, kCtrlShift},
    {"Ctrl+Shift++", true, 0x2B, kCtrlShift},
    {"Ctrl+Shift+z", true, 0, kCtrlShift},  // lower case is no token: a key that never fires
    {"Ctrl+Shift+无", false, 0, 0},
    {"Ctrl+Shift+\\x65e0", false, 0, 0},  // the same, as Qt writes it into the INI file
    {"Ctrl+Shift+\\x2190", true, 0xFF51, kCtrlShift},
    {"Ctrl+Shift+↓", true, 0xFF54, kCtrlShift},
    {"\"Ctrl+Shift+,\"", true, ',', kCtrlShift},
    {"Ctrl+Shift+\\\\", true, '\\', kCtrlShift},
    {"Ctrl + Shift + X", true, 0x58, kCtrlShift},
    {"Ctrl+Shift+A+B", true, 'B', kCtrlShift},
    {"Ctrl+Alt+Super+Enter", true, 0xFF0D, FcitxKeyState_Ctrl | FcitxKeyState_Alt | FcitxKeyState_Super},
    {"Ctrl+Shift+F13", true, 0, kCtrlShift},
    {"Ctrl+Shift+Home", true, 0xFF50, kCtrlShift},
    {"", true, 0, 0},
};

class HotkeyParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HotkeyParseTest, ParsesTokenTable) {
    const ParseCase& c = GetParam();
    FcitxKeySym sym = static_cast<FcitxKeySym>(0x1234);
    unsigned state = 0x99;
    // The output is a FcitxKeySym, so both sides are cast to unsigned for comparison.
    ASSERT_EQ(c.ok, CIMEHotKeyMgr::HotkeyParseKey(c.text, &sym, &state)) << c.text;
    if (c.ok) {
        EXPECT_EQ(c.sym, static_cast<unsigned>(sym)) << c.text;
        EXPECT_EQ(c.state, state) << c.text;
    } else {
        EXPECT_EQ(0x1234u, static_cast<unsigned>(sym)) << "outputs untouched on refusal";
        EXPECT_EQ(0x99u, state);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HotkeyParseTest, ::testing::ValuesIn(kParseCases));

TEST(HotkeyTextTest, AcceptsOnlyCtrlWithShift) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"Ctrl+Shift+Z", true}, {"Shift+Ctrl+F5", true}, {"Ctrl+Z", false}, {"Shift+Z", false},
                 {"Ctrl+Alt+Z", false},  {"Ctrl+Shift+z", true},  {"", false}};
    // Both modifier orders are accepted. Lower case "z" is accepted too, though parsing gives it
    // sym 0, so passing this check does not mean the key can fire.
    for (const auto& c : cases) EXPECT_EQ(c.ok, CIMEHotKeyMgr::isHotKeyOK(c.text)) << c.text;
}

TEST(HotkeyTextTest, DecodesQtEscapes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Ctrl+Shift+\\x65e0", "Ctrl+Shift+无"},
                 {"\\x2190\\x2191", "←↑"},
                 {"a\\\\b", "a\\b"},
                 {"\"x,y\"", "x,y"},
                 {"\\x", "\\x"},
                 {"plain", "plain"},
                 {"\\xe9", "é"}};
    // This decoder also collapses an escaped backslash to one and strips a pair of surrounding
    // quotes. Hex escapes with two digits ("\xe9") decode as well as four.
    for (const auto& c : cases) EXPECT_EQ(c.out, CIMEHotKeyMgr::decodeQtEscapes(c.in)) << c.in;
}

// Registration against the settings file, without a live fcitx (no record, so
// no filter is handed to fcitx; the slots and the file still change).
class HotkeyRegisterTest : public ::testing::Test {
protected:
    // The singleton is shared across tests, so each test, and each step within one, reloads it
    // from the file just written.
    void load(const std::string& text) {
        testsupport::writeFile(path(), text);
        KestimeCfg::instance().loadCfg(path().c_str());
    }
    std::string path() const { return home.file("inputmethod.ini"); }
    testsupport::TempDir home;
};

TEST_F(HotkeyRegisterTest, RewritesCtrlAltAndRemembersTexts) {
    load(
        "[shortcut]\nspeech_shortcut_enable=true\nspeech_shortcut_value=Ctrl+Alt+Z\n"
        "input_engine_enable=true\ninput_engine_value=Ctrl+Alt+X\n"
        "full_half_angle_enable=false\nfull_half_angle_value=Ctrl+Alt+N\n");
    // With a null record there is no fcitx instance to hand filters to.
    CIMEHotKeyMgr mgr(nullptr);
    EXPECT_EQ(0, mgr.RegistHotKey());
    const std::string file = testsupport::readFile(path());
    EXPECT_NE(std::string::npos, file.find("speech_shortcut_value=Ctrl+Shift+Z"));
    EXPECT_NE(std::string::npos, file.find("input_engine_value=Ctrl+Shift+X"));
    // The file is rewritten even for a disabled hotkey, while its stored value stays empty, as the
    // next check shows.
    EXPECT_NE(std::string::npos, file.find("full_half_angle_value=Ctrl+Shift+N"));
    EXPECT_EQ("Ctrl+Shift+Z", mgr.speech_shortcut_value_);
    EXPECT_EQ("Ctrl+Shift+X", mgr.input_engine_value_);
    EXPECT_EQ("", mgr.full_half_angle_value_) << "disabled hotkeys stay empty";
}

TEST_F(HotkeyRegisterTest, RefusedTextKeepsPreviousAndDisablingClears) {
    load("[shortcut]\ninput_engine_enable=true\ninput_engine_value=Ctrl+Shift+X\n");
    CIMEHotKeyMgr mgr(nullptr);
    mgr.RegistHotKey();
    ASSERT_EQ("Ctrl+Shift+X", mgr.input_engine_value_);

    // The escape decodes to a character outside the key table, so parsing refuses it.
    load("[shortcut]\ninput_engine_enable=true\ninput_engine_value=Ctrl+Shift+\\x65e0\n");
    mgr.UpdateHotKey();
    EXPECT_EQ("Ctrl+Shift+X", mgr.input_engine_value_) << "a refused text keeps the registration";

    // Ctrl+X parses but fails the Ctrl-plus-Shift check, which clears the registration rather than
    // keeping the old text.
    load("[shortcut]\ninput_engine_enable=true\ninput_engine_value=Ctrl+X\n");
    mgr.UpdateHotKey();
    EXPECT_EQ("", mgr.input_engine_value_) << "a text without Shift switches the hotkey off";

    load("[shortcut]\ninput_engine_enable=false\ninput_engine_value=Ctrl+Shift+X\n");
    mgr.UpdateHotKey();
    EXPECT_EQ("", mgr.input_engine_value_);
    load("[shortcut]\ninput_engine_enable=true\ninput_engine_value=Ctrl+Shift+X\n");
    mgr.UpdateHotKey();
    EXPECT_EQ("Ctrl+Shift+X", mgr.input_engine_value_) << "enabled again with the same text";
    EXPECT_EQ(0, mgr.UnRegistHotKey());
    EXPECT_EQ("", mgr.input_engine_value_);
}

// The texts the graphical programs write by default, rewritten at the first
// registration. A file with no room for their save keeps them; the rewritten
// texts stand, and the timeout the failed save set, fired as fcitx's main loop
// fires it, saves them once there is room, with no key typed and no input reset
// between.
TEST_F(HotkeyRegisterTest, RewriteNotSavedOnAFullDiskLandsOnceThereIsRoom) {
    // The unrelated enzh line is included to check that the saved file keeps settings the hotkeys
    // never touch.
    load(
        "[common]\nenzh=2\n\n[shortcut]\nspeech_shortcut_enable=true\nspeech_shortcut_value=Ctrl+Alt+Z\n"
        "input_engine_enable=true\ninput_engine_value=Ctrl+Alt+X\n"
        "chinese_english_punctuation_enable=true\nchinese_english_punctuation_value=Ctrl+Alt+C\n"
        "simplified_traditional_enable=true\nsimplified_traditional_value=Ctrl+Alt+M\n"
        "full_half_angle_enable=true\nfull_half_angle_value=Ctrl+Alt+N\n");
    const std::string before = testsupport::readFile(path());
    _FcitxRime record;
    record.owner = recordingfcitx::instance();
    CIMEHotKeyMgr mgr(&record);
    const std::vector<recordingfcitx::Timeout>& timeouts = recordingfcitx::timeouts();
    // The vector reference stays live as timeouts are added and fired; -1 stands for no timeout
    // pending.
    auto firstWait = [&timeouts] { return timeouts.empty() ? -1L : timeouts.front().milli; };
    {
        testsupport::FullDisk disk(home.path(), 0);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        EXPECT_EQ(0, mgr.RegistHotKey());
        EXPECT_EQ(before, testsupport::readFile(path())) << "the old file is left whole";
        EXPECT_EQ("Ctrl+Shift+Z", mgr.speech_shortcut_value_) << "the rewritten text stands, registered";
        EXPECT_EQ("Ctrl+Shift+N", mgr.full_half_angle_value_);
        EXPECT_EQ(1u, timeouts.size()) << "a save to come";
        // After a second failed save the wait doubles: kFirst for the first retry, then 2 ×
        // kFirst.
        EXPECT_EQ(RetryDelay::kFirst.count(), firstWait());

        EXPECT_TRUE(recordingfcitx::fireFirst());
        EXPECT_EQ(before, testsupport::readFile(path())) << "still no room";
        EXPECT_EQ(1u, timeouts.size()) << "tried again later";
        EXPECT_EQ(2 * RetryDelay::kFirst.count(), firstWait());

        disk.freeRoom();
        EXPECT_TRUE(recordingfcitx::fireFirst());
        // The save lands and sets no new timeout.
        EXPECT_TRUE(timeouts.empty()) << "nothing left to save";
    }
    const std::string file = testsupport::readFile(path());
    const char* const landed[] = {"speech_shortcut_value=Ctrl+Shift+Z",
                                  "input_engine_value=Ctrl+Shift+X",
                                  "chinese_english_punctuation_value=Ctrl+Shift+C",
                                  "simplified_traditional_value=Ctrl+Shift+M",
                                  "full_half_angle_value=Ctrl+Shift+N",
                                  "enzh=2",
                                  "speech_shortcut_enable=true"};
    for (const char* line : landed) EXPECT_NE(std::string::npos, file.find(line)) << line << " in\n" << file;
    // No "Alt" anywhere means every one of the five rewrites reached the file.
    EXPECT_EQ(std::string::npos, file.find("Alt")) << file;
}

}  // namespace
