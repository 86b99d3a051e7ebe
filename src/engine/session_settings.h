// The user's settings as the key session reads them (through KestimeCfg),
// with the checks that keep odd values from reaching the engine.
#pragma once

#include <string>

namespace session_settings {

bool isWubi();          // "common/input_mode" 2
bool isFullPinyin();    // input mode 1, "phonetic/phonetic_habit" 1
bool isDoublePinyin();  // input mode 1, habit 2

// A text of binary digits, the first the highest bit; -1 when the text is
// empty, holds another character or does not fit an int.
int parseBinary(const std::string& text);
// "shortcut/page_turning_shortcut" as the bits of the page keys; 7 (every
// pair) when the value is not binary digits.
int pageTurningBits();
// "common/preliminary_word_num" kept within 1..kMaxCandidates.
int candidatesPerPage();

const int kMaxCandidates = 100;

}  // namespace session_settings
