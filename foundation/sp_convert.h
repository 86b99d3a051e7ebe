// Conversion between byte (multibyte, current locale) and wide text, and number,
// boolean parsing of byte or wide text.
#pragma once

#include <cstddef>
#include <string>

namespace sp {

// The C library conversions; when the text is not valid in the current locale the
// text is copied unit by unit instead (a byte as a signed value, a wide unit as its
// low byte), up to count units or the terminator. out may be null to count.
size_t mbstowcs(wchar_t* out, const char* in, size_t count);
size_t wcstombs(char* out, const wchar_t* in, size_t count);

// Whole-text conversion; cvt_chrs, when given, receives the converted count.
std::wstring char2wchar(const char* str, size_t* cvt_chrs = nullptr);
std::string wchar2char(const wchar_t* wstr, size_t* cvt_chrs = nullptr);
std::string tochar(const std::string& str);
std::string tochar(const std::wstring& str);
std::wstring towchar(const std::string& str);
std::wstring towchar(const std::wstring& str);

// The one UTF-8 encoder: cp as 1 to 4 bytes into out (no terminator); returns the
// count. A surrogate code point is encoded as it is: callers that must never produce
// one replace it first.
int utf8_encode(char32_t cp, char* out);
void append_utf8(std::string& out, char32_t cp);

// strtol/strtoul in base 0 (decimal, 0x hex, leading 0 octal), strtod; null reads as 0.
int strtoi(const char* str);
int strtoi(const wchar_t* str);
unsigned int strtoui(const char* str);
unsigned int strtoui(const wchar_t* str);
double strtod(const char* str);
double strtod(const wchar_t* str);
float strtof(const char* str);
float strtof(const wchar_t* str);

// "true" (any case) is true; "false" (any case) or "0" false; a non-zero integer
// literal true; anything else (and null) def.
bool strtobool(const char* str, bool def);
bool strtobool(const wchar_t* str, bool def);

}  // namespace sp
