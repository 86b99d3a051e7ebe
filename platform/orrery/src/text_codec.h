// UTF-8 <-> UTF-16 conversion for the engine, which works on UTF-16 code units.
#pragma once

#include <string>

namespace orrery {

// Invalid UTF-8 bytes become U+FFFD; code points above U+FFFF become surrogate pairs.
std::u16string utf8ToUtf16(const std::string& text);
// Lone surrogates become U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);

// Units [p, p + len) as a string; a null pointer or negative length gives "".
std::u16string unitsToString(const uint16_t* p, int len);

}  // namespace orrery
