// Key sequences for the session tests: plain characters are their own keys,
// "{L}" and friends name the editing keys.
#pragma once

#include <string>
#include <vector>

#include "orr_session.h"

namespace enginetest {

// Named tokens are tried in table order at each position, and the first match consumes its text;
// any other byte, a lone brace included, becomes one key, so ni{L} gives n, i, ORR_KEY_LEFT.
inline std::vector<OrrKeySym> keySequence(const std::string& text) {
    static const struct {
        const char* name;
        OrrKeySym sym;
    } kNamed[] = {{"{L}", ORR_KEY_LEFT},       {"{R}", ORR_KEY_RIGHT},
                  {"{UP}", ORR_KEY_UP},        {"{DN}", ORR_KEY_DOWN},
                  {"{PU}", ORR_KEY_PAGE_UP},   {"{PD}", ORR_KEY_PAGE_DOWN},
                  {"{BS}", ORR_KEY_BACKSPACE}, {"{DEL}", ORR_KEY_DELETE},
                  {"{ESC}", ORR_KEY_ESCAPE},   {"{SP}", ' '},
                  {"{RET}", ORR_KEY_RETURN}};
    std::vector<OrrKeySym> keys;
    for (size_t i = 0; i < text.size();) {
        bool named = false;
        for (const auto& n : kNamed) {
            const std::string name = n.name;
            // compare clamps the length to what remains, so a name cut off by the end of text
            // fails to match.
            if (text.compare(i, name.size(), name) == 0) {
                keys.push_back(n.sym);
                i += name.size();
                named = true;
                break;
            }
        }
        // The unsigned char cast keeps UTF-8 bytes at 128 to 255 instead of negative key values.
        if (!named) keys.push_back(static_cast<unsigned char>(text[i++]));
    }
    return keys;
}

}  // namespace enginetest
