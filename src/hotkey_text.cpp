/*
 * Turns the key texts stored for hotkeys into a key symbol and a modifier mask. A text first loses
 * Qt's INI quoting and has its \x escapes decoded, then "++" is respelled so a literal plus
 * survives the split on '+'. Each token is looked up in the fixed token table or, failing that, in
 * the generated F-key, letter and digit ranges. Modifier tokens are ORed together, and for key
 * tokens the last one recognised wins. Two small text checks test for Ctrl with Shift and rewrite
 * Alt to Shift beside Ctrl.
 */
#include "hotkey_text.h"

#include <fcitx-utils/keysym.h>

#include <cstdlib>
#include <vector>

#include "module_env.h"
#include "sp_convert.h"

namespace hotkeytext {
namespace {

// The "无" key: the text names no usable key and is refused.
const unsigned kNoKey = 0xFFFFFFFFu;

// A nonzero modifier marks a modifier token; otherwise key is the symbol the token names.
struct Token {
    const char* text;
    unsigned modifier;
    unsigned key;
};

// Tokens match by exact, case-sensitive comparison, so "ctrl" matches nothing and is skipped.
const Token kTokens[] = {
    {"Ctrl", FcitxKeyState_Ctrl, 0},
    {"Alt", FcitxKeyState_Alt, 0},
    {"Shift", FcitxKeyState_Shift, 0},
    {"Super", FcitxKeyState_Super, 0},
    {"Backspace", 0, 0xFF08},
    {"Enter", 0, 0xFF0D},
    {"←", 0, 0xFF51},
    {"↑", 0, 0xFF52},
    {"→", 0, 0xFF53},
    {"↓", 0, 0xFF54},
    {"Home", 0, 0xFF50},
    {"End", 0, 0xFF57},
    {",", 0, ','},
    {".", 0, '.'},
    {";", 0, ';'},
    {"'", 0, '\''},
    {"[", 0, '['},
    {"]", 0, ']'},
    {"-", 0, '-'},
    {"*", 0, '*'},
    {"/", 0, '/'},
    {"=", 0, '='},
    {"\\", 0, '\\'},
    {"plus", 0, 0x2B},
    {"无", 0, kNoKey},
};

// A key name of the generated ranges: F1-F12, A-Z, 0-9. 0 when it is none.
unsigned rangeKey(const std::string& token) {
    if (token.size() == 1 && token[0] >= 'A' && token[0] <= 'Z') return static_cast<unsigned char>(token[0]);
    if (token.size() == 1 && token[0] >= '0' && token[0] <= '9') return static_cast<unsigned char>(token[0]);
    // Accepts F plus one or two digits with no leading zero: "F1" gives 0xFFBE and "F12" gives
    // 0xFFBE + 11 = 0xFFC9, while "F0", "F01" and "F13" give 0.
    if (token.size() >= 2 && token.size() <= 3 && token[0] == 'F') {
        const std::string digits = token.substr(1);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') return 0;
        const int n = atoi(digits.c_str());
        if (n >= 1 && n <= 12) return 0xFFBE + static_cast<unsigned>(n - 1);
    }
    return 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string decodeQtEscapes(const std::string& in) {
    std::string text = in;
    // Qt quotes values that hold separators.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'x') {
            // At most four hex digits are read, because j stops at i + 6, so "\x2190A" gives
            // U+2190 followed by a plain "A".
            unsigned cp = 0;
            size_t j = i + 2;
            while (j < text.size() && j < i + 6 && hexValue(text[j]) >= 0) cp = cp * 16 + hexValue(text[j++]);
            if (j == i + 2) {  // "\x" without digits stays as it was
                out += text[i];
                continue;
            }
            sp::append_utf8(out, cp);
            // i lands on the last digit, so the loop's ++i resumes right after the escape.
            i = j - 1;
        } else if (next == '\\' || next == '"') {
            out += next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool parseKey(const char* text, unsigned* sym, unsigned* state) {
    if (!text) return false;
    const std::string decoded = decodeQtEscapes(text);
    // A literal plus appears as "++" (for example "Ctrl++"); respelling it makes it the "plus"
    // token, which maps to 0x2B.
    const std::string spelled = str_replace(decoded.c_str(), "++", "+plus", false);
    std::vector<std::string> tokens;
    split_str(spelled.c_str(), tokens, "+", true, false, false, true, false);
    unsigned key = 0;
    unsigned bits = 0;
    for (const std::string& token : tokens) {
        bool known = false;
        for (const Token& t : kTokens) {
            if (token != t.text) continue;
            known = true;
            if (t.modifier) {
                bits |= t.modifier;
            } else {
                // When several key tokens appear, the last one wins.
                key = t.key;
            }
        }
        if (!known) {
            const unsigned k = rangeKey(token);
            if (k) key = k;
        }
    }
    // Only "无" refuses a text; a text with no known key still returns true with symbol 0.
    if (key == kNoKey) return false;
    *sym = key;
    *state = bits;
    return true;
}

bool isCtrlShift(const std::string& text) {
    return text.find("Ctrl") != std::string::npos && text.find("Shift") != std::string::npos;
}

bool ctrlAltToCtrlShift(std::string& text) {
    if (text.find("Ctrl") == std::string::npos || text.find("Alt") == std::string::npos) return false;
    text = str_replace(text.c_str(), "Alt", "Shift", false);
    return true;
}

}  // namespace hotkeytext
