// Splitting text at separator sets (with optional quote and double-byte awareness)
// and parsing attribute/value text such as "a=1; b='x y'".
#pragma once

#include <string>

#include "sp_types.h"

namespace sp {

// Appends to subs_array (not cleared) the pieces of str between characters of spliter.
// Two adjacent separators give an empty piece, a trailing one an empty last piece; an
// empty text gives none. With supp_quote a quoted stretch never splits; with trim_quote
// too, a piece's opening quote and a matching last quote are left out. A piece keeps at
// most 399 bytes (byte pieces) or 1023 units (wide pieces). Returns 0.
int split_str(const char* str, str_arr& subs_array, const char* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote, bool supp_quanjiao);
int split_str(const wchar_t* str, wstr_arr& subs_array, const wchar_t* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote);
// Mixed widths: the text is converted to the pieces' width first.
int split_str(const char* str, wstr_arr& subs_array, const wchar_t* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote);
int split_str(const wchar_t* str, str_arr& subs_array, const char* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote);

// attr is the text before the first character of split; val the rest after it (empty
// when there is none). With trim both are trimmed and val (at most 399 units) loses
// surrounding quotes. attr keeps at most 399 units. Returns 0.
int get_attrib_and_value(const char* attr_val, std::string& attr, std::string& val, const char* split,
                         bool trim);
int get_attrib_and_value(const wchar_t* attr_val, std::wstring& attr, std::wstring& val, const wchar_t* split,
                         bool trim);

// Clears attrs, splits str at the characters of splt and parses each piece at the
// characters of token. The map keeps the first value of an attribute; the list keeps
// every pair in order. trim has no effect (pieces are always trimmed). Returns 0.
int str_to_attr_vals(const char* str, str_map& attrs, bool trim, bool supp_quote, const char* splt,
                     const char* token);
int str_to_attr_vals(const char* str, str_pair_arr& attrs, bool trim, bool supp_quote, const char* splt,
                     const char* token);

}  // namespace sp
