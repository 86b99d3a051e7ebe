// UTF-16 <-> UTF-8 at every crossing between the module (UTF-8) and the
// conversion engine (zero-terminated UTF-16 code units).
//
// Characters outside the Basic Multilingual Plane travel as surrogate pairs on
// the UTF-16 side and as 4-byte sequences on the UTF-8 side; a surrogate that
// is not part of a pair becomes U+FFFD on either side, so no CESU-8 is ever
// produced and no half pair reaches the engine.
#pragma once

#include <cstddef>
#include <string>

#include "orrery/orr_sdk.h"

// Units before the first zero unit.
size_t wcslen(const pyUInt16* units);

// One unit to UTF-8 (1 to 3 bytes, then a zero byte); a surrogate unit on its
// own becomes U+FFFD. Returns the bytes written, the zero not counted.
int ucs2utf8_1(pyUInt16 unit, char* out);

// Units up to the zero unit to UTF-8, pairs joined into 4-byte sequences; the
// output is zero-terminated. The caller provides 3 bytes per unit plus one.
// Returns the bytes written.
int ucs2utf8s_1(const pyUInt16* units, char* out);

// One character of UTF-8 to one unit; `out` may be null (only measures).
// A supplementary character (which one unit cannot hold) and an encoded
// surrogate give U+FFFD; a byte that starts no valid sequence is taken as the
// unit of the same value. Returns the bytes consumed (1 to 4).
int utf8ucs2_1(const char* bytes, pyUInt16* out);

// UTF-8 to units until a zero, CR or LF byte, or until capacity - 1 units are
// written (a pair that does not fit whole is left out); a zero unit follows.
// Returns the units written.
int utf8ucs2s_1(const char* bytes, pyUInt16* out, int capacity);

// Conveniences over the functions above.
std::string utf16ToUtf8(const pyUInt16* units);  // up to the zero unit
std::string utf16ToUtf8(const std::u16string& units);
// At most maxUnits units, cut as utf8ucs2s_1 cuts.
std::u16string utf8ToUtf16(const std::string& text, int maxUnits);
