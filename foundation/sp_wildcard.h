// Wildcard search and matching on byte text ("?" one byte, "*" any run).
#pragma once

namespace sp {

// First position at or after nStart where lpszFind occurs ("?" matches any byte);
// nStart for an empty lpszFind; -1 for null arguments, a negative nStart or no match.
int substr_interrog(const char* src_str, const char* lpszFind, int nStart);

// Whole-text match; without match_case ASCII letters are folded first.
// Null text or pattern gives false; an empty pattern matches only an empty text.
bool strcmp_wildcard(const char* src_str, const char* match_str, bool match_case);

// Case-sensitive, non-backtracking match: the literal run after a "*" is taken at its
// first occurrence; a final "*" needs at least one byte left. pattern is left unchanged.
bool match_string_i(char* pattern, const char* str);
bool match_string(const char* pattern, const char* str);

}  // namespace sp
