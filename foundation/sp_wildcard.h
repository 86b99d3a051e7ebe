// Wildcard search and matching on byte text ("?" one byte, "*" any run).
#pragma once

namespace sp {

// First position at or after nStart where lpszFind occurs ("?" matches any byte);
// nStart for an empty lpszFind; -1 for null arguments, a negative nStart or no match.
int substr_interrog(const char* src_str, const char* lpszFind, int nStart);

// Whole-text match; without match_case ASCII letters are folded first.
// Null text or pattern gives false; an empty pattern matches only an empty text.
bool strcmp_wildcard(const char* src_str, const char* match_str, bool match_case);

// What a "*" that ends the pattern asks of the text still unmatched.
enum class TailStar { needs_byte, may_be_empty };

// Case-sensitive, non-backtracking match: the literal run after a "*" is taken at its
// first occurrence, so the cost stays linear in the text. A final "*" needs at least
// one byte left unless tail says may_be_empty. pattern is left unchanged.
bool match_string_i(char* pattern, const char* str, TailStar tail = TailStar::needs_byte);
bool match_string(const char* pattern, const char* str, TailStar tail = TailStar::needs_byte);

}  // namespace sp
