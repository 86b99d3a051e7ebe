// UTF-8 to UCS-2 for the candidate buffer, which holds 16-bit units only.
#pragma once

#include <string>

namespace glyphkit {

// false (and `out` unspecified) for malformed UTF-8 or a character beyond
// U+FFFF, which one unit cannot hold.
bool utf8ToUcs2(const char* text, std::u16string& out);

}  // namespace glyphkit
