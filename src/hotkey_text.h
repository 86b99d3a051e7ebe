// The key texts of the hotkey settings ("Ctrl+Shift+Z", "Ctrl+Shift+\x2190"):
// tokens to a key symbol and a modifier mask with fcitx's values, Qt's INI
// escapes to UTF-8. Plain text work, so it is tested without fcitx.
#pragma once

#include <string>

namespace hotkeytext {

// Parses a key text; false (outputs untouched) when the key is "无".
// Unknown tokens are skipped, so an unknown key leaves the symbol 0.
bool parseKey(const char* text, unsigned* sym, unsigned* state);
// The text holds both "Ctrl" and "Shift".
bool isCtrlShift(const std::string& text);
// Qt's INI escapes of non-Latin characters ("\x65e0") turned into UTF-8, with
// the quotes Qt puts around values that hold separators removed.
std::string decodeQtEscapes(const std::string& text);
// A text with Ctrl and Alt gets Shift in place of Alt; false when the text
// holds no such pair and is left as it is.
bool ctrlAltToCtrlShift(std::string& text);

}  // namespace hotkeytext
