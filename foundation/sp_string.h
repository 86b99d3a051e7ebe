// Byte and wide string helpers: trimming, bounded copy, quotes, replacement,
// ASCII case folding and the C library comparisons under one namespace.
// Byte text is multibyte (GBK-style double-byte characters are recognised).
#pragma once

#include <cstddef>
#include <string>

#include "sp_types.h"

namespace sp {

// True at a double-byte character: a byte with its high bit set followed by a non-zero byte.
bool is_quanjiao(const char* p);
bool is_quote(char c);
bool is_quote(wchar_t c);

// Removes control characters and trim_char from both ends; with trim_gb a double-byte
// character is one unit and only the full-width space 0xA1 0xA1 is trimmable.
// Returns the new length; a null buffer gives 0.
int trim_str(char* pstr, char trim_char = ' ', bool trim_gb = false);
int trim_str(std::string& str, char trim_char = ' ', bool trim_gb = false);
int trim_str(wchar_t* pstr, wchar_t trim_char = L' ');
int trim_str(std::wstring& str, wchar_t trim_char = L' ');
// One pass of the single-character trim per character of strim, in order (null strim:
// one pass with a space; empty strim: nothing, 0). Returns the length after the last pass.
int trim_str(char* pstr, const char* strim, bool trim_gb = false);
int trim_str(std::string& str, const char* strim, bool trim_gb = false);
int trim_str(wchar_t* pstr, const wchar_t* strim);
int trim_str(std::wstring& str, const wchar_t* strim);

// Copies at most maxcnt - 1 characters and always terminates (maxcnt 0: dst untouched).
char* strsncpy(char* dst, const char* src, size_t maxcnt);
wchar_t* strsncpy(wchar_t* dst, const wchar_t* src, size_t maxcnt);

// Strips a matching pair of surrounding quotes in place; returns the text inside them.
char* dequote_str(char* str);
wchar_t* dequote_str(wchar_t* str);

// Replaces every occurrence of src by dst, left to right, never searching inserted text.
// An empty or null src replaces nothing. With trim the result is trimmed.
std::string str_replace(const char* str, const char* src, const char* dst, bool trim);
std::wstring str_replace(const wchar_t* str, const wchar_t* src, const wchar_t* dst, bool trim);

// ASCII-only case change in place.
std::string& strlwr(std::string& str);
std::wstring& strlwr(std::wstring& str);
std::string& strupr(std::string& str);
std::wstring& strupr(std::wstring& str);

// The C library's functions of these names (wcs* for wide text).
const char* strchr(const char* str, int c);
const wchar_t* strchr(const wchar_t* str, wchar_t c);
int strcmp(const char* s1, const char* s2);
int strcmp(const wchar_t* s1, const wchar_t* s2);
int strcasecmp(const char* s1, const char* s2);
int strcasecmp(const wchar_t* s1, const wchar_t* s2);
int strcasecmp(const std::string& s1, const std::string& s2);
int strcasecmp(const std::wstring& s1, const std::wstring& s2);
int strncasecmp(const char* s1, const char* s2, size_t n);
int strncasecmp(const wchar_t* s1, const wchar_t* s2, size_t n);
int strncasecmp(const std::string& s1, const std::string& s2, size_t n);
int strncasecmp(const std::wstring& s1, const std::wstring& s2, size_t n);

// ASCII-only folding (A-Z to a-z) and comparisons built on it.
unsigned int towlower(unsigned int c);
int wcscasecmp(const wchar_t* s1, const wchar_t* s2);
int wcsncasecmp(const wchar_t* s1, const wchar_t* s2, size_t maxcount);

}  // namespace sp
