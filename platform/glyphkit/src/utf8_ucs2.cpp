/*
 * Decodes UTF-8 of one to three bytes per character into 16-bit units. It checks the top bits of
 * each continuation byte and refuses a zero code point or one in the surrogate range.
 */
#include "utf8_ucs2.h"

namespace glyphkit {

bool utf8ToUcs2(const char* text, std::u16string& out) {
    out.clear();
    if (!text) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned int cp;
        int more;
        if (*p < 0x80) {
            cp = *p;
            more = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            more = 2;
        } else {
            return false;  // four-byte sequences are beyond UCS-2
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            // A terminating zero also fails this check, so a sequence cut short by the end of the
            // string is refused without reading past it.
            if ((*p & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(static_cast<char16_t>(cp));
    }
    return true;
}

}  // namespace glyphkit
