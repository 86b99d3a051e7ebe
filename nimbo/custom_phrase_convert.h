// The custom-phrase list "usercustom.bin" (UTF-16LE with a byte-order mark, one
// phrase a line: i "=" p "," o) and its JSON form on the user-data service
// ({"lexicon": [{"i", "o", "p"}...], "version": "1.0"}), both ways, with the UTF-8 /
// UTF-16 conversions they use.
#pragma once

#include <string>
#include <vector>

namespace nimbo {

// Units before the first zero unit.
int wcslen(const unsigned short* s);
// One unit as 1 to 3 UTF-8 bytes plus a zero byte; returns the byte count. A surrogate
// becomes a three-byte sequence of its own (the string forms below pair them).
int ucs2utf8_1(unsigned short unit, char* out);
// Decodes one unit (1 to 3 bytes); a byte that starts no such sequence stands for itself.
int utf8ucs2_1(const char* in, unsigned short* out);
// Zero-terminated units to UTF-8; a surrogate pair becomes one 4-byte sequence.
int ucs2utf8s_1(const unsigned short* in, char* out);
void ucs2utf8s_1(std::u16string& in, std::string& out);
// UTF-8 to at most capacity - 1 units and a zero unit; a 4-byte sequence of a
// character beyond the Basic Multilingual Plane becomes its surrogate pair.
int utf8ucs2s_1(const char* in, unsigned short* out, int capacity);
// The same for whole strings (the input may hold zero bytes).
std::u16string utf8ToUnits(const std::string& in);
// Appends the lines of `text`, each without its line feed; a final line feed starts no line.
void splitStringByLine(std::u16string& text, std::vector<std::u16string>& lines);

// The file's bytes (byte-order mark skipped unread, an odd last byte ignored) as the
// JSON text to upload. Empty lines are not sent; a line without "=" is all phrase,
// and everything after the comma that ends the number is the phrase.
std::string customPhrasesToJson(const std::string& fileBytes);

enum class PhraseImport { Converted, NotJson, Refused };
// A downloaded document (up to its first zero byte) as the file image: the byte-order
// mark and the lines, UTF-16LE. NotJson: the data is no JSON and `image` is untouched.
// Refused: JSON of another shape (version other than the text "1.0", fields that do
// not convert); nothing is to be written.
PhraseImport customPhrasesFromJson(const std::string& data, std::string* image);

}  // namespace nimbo
