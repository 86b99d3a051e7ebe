// The five configurable hotkeys (dictation, pinyin/wubi, punctuation,
// simplified/traditional, full/half width). Key texts such as "Ctrl+Shift+Z"
// come from the "shortcut" section of "inputmethod.ini"; only combinations
// with Ctrl and Shift are accepted.
#pragma once

#include <fcitx-config/hotkey.h>
#include <fcitx/ime.h>

#include <string>

struct _FcitxRime;

class CIMEHotKeyMgr {
public:
    explicit CIMEHotKeyMgr(_FcitxRime* record);

    // Brings the five slots in line with the settings; 0.
    int RegistHotKey();
    int UpdateHotKey();
    // Empties the slots: the filters registered with fcitx stay until fcitx
    // ends, and must not reach the record that is about to be freed. 0.
    int UnRegistHotKey();

    bool doRegiest(FcitxHotkey* slot, std::string text, const char* name,
                   INPUT_RETURN_VALUE (*handler)(void*));

    // Parses "Ctrl+Shift+Z"; false (outputs untouched) when the key is "无".
    static bool HotkeyParseKey(const char* text, FcitxKeySym* sym, unsigned* state);
    // The text holds both "Ctrl" and "Shift".
    static bool isHotKeyOK(std::string text);
    // Qt's INI escapes of non-Latin characters ("\x65e0") turned into UTF-8.
    static std::string decodeQtEscapes(const std::string& text);
    // Stored texts with Ctrl and Alt get Shift in place of Alt (written to the file).
    void changeCtrlAlt2CtrlShift();

    _FcitxRime* kestime_;
    std::string speech_shortcut_value_;
    std::string input_engine_value_;
    std::string chinese_english_punctuation_value_;
    std::string simplified_traditional_value_;
    std::string full_half_angle_value_;

private:
    struct HotkeyRow;
    static const HotkeyRow* rows(size_t* count);
    void syncRow(const HotkeyRow& row);
};

INPUT_RETURN_VALUE ToggleFcitxRimeVoiceHotkey(void* arg);
INPUT_RETURN_VALUE ToggleFcitxRimeInputEngineHotkey(void* arg);
INPUT_RETURN_VALUE ToggleFcitxRimeChineseEnglishPunctuationHotkey(void* arg);
INPUT_RETURN_VALUE ToggleFcitxRimeSimplifiedTraditionalHotkey(void* arg);
INPUT_RETURN_VALUE ToggleFcitxRimeFullHalfAngleHotkey(void* arg);
