/*
 * Finds and matches byte patterns where "?" stands for one byte and "*" for any run.
 * substr_interrog and strcmp_wildcard share find_from and match_at; strcmp_wildcard folds both
 * texts, cuts the pattern into literal segments at each run of stars, anchors the first and last
 * segment and places each middle one at its earliest fit. match_string_i instead walks pattern and
 * text in a single pass without going back.
 */
#include "sp_wildcard.h"

#include <cstring>
#include <string>
#include <vector>

namespace sp {

namespace {

// Does pat (length n, "?" as any byte) match text at its start?
bool match_at(const char* text, const char* pat, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // text must have at least n bytes left; every caller checks the length first.
        if (pat[i] != '?' && pat[i] != text[i]) return false;
    }
    return true;
}

// Like substr_interrog over a pattern given by pointer and length.
long find_from(const std::string& text, size_t start, const char* pat, size_t n) {
    // The first test keeps text.size() - start from wrapping below zero when start lies past the
    // end.
    if (text.size() < start || text.size() - start < n) return -1;
    for (size_t pos = start; pos + n <= text.size(); ++pos) {
        if (match_at(text.c_str() + pos, pat, n)) return static_cast<long>(pos);
    }
    return -1;
}

std::string fold(const char* s, bool match_case) {
    std::string out(s);
    if (!match_case) {
        for (auto& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The pattern's literal segments between runs of "*".
std::vector<std::string> star_segments(const std::string& pattern) {
    // Example: "a**b*" gives {"a", "b", ""}; a pattern without "*" gives one segment, which
    // glob_match compares against the whole text.
    std::vector<std::string> segs(1);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '*') {
            segs.back() += pattern[i];
        } else if (i == 0 || pattern[i - 1] != '*') {
            segs.emplace_back();
        }
    }
    return segs;
}

bool glob_match(const std::string& text, const std::string& pattern) {
    std::vector<std::string> segs = star_segments(pattern);
    const std::string& first = segs.front();
    if (segs.size() == 1)
        return text.size() == first.size() && match_at(text.c_str(), first.c_str(), first.size());
    if (text.size() < first.size() || !match_at(text.c_str(), first.c_str(), first.size())) return false;
    size_t pos = first.size();
    // Placing each middle segment at its earliest position leaves the most text for the segments
    // after it.
    for (size_t i = 1; i + 1 < segs.size(); ++i) {
        long at = find_from(text, pos, segs[i].c_str(), segs[i].size());
        if (at < 0) return false;
        pos = static_cast<size_t>(at) + segs[i].size();
    }
    const std::string& last = segs.back();  // empty when the pattern ends in "*"
    // Measuring from pos keeps the last segment from overlapping text a middle segment used.
    // Example: "a*bc*c" on "abc": "bc" moves pos to 3, no byte is left for "c", so false.
    if (text.size() - pos < last.size()) return false;
    return match_at(text.c_str() + text.size() - last.size(), last.c_str(), last.size());
}

}  // namespace

int substr_interrog(const char* src_str, const char* lpszFind, int nStart) {
    if (!src_str || !lpszFind || nStart < 0) return -1;
    // An empty pattern returns nStart as given, even past the end of the text.
    if (!*lpszFind) return nStart;
    long at = find_from(src_str, static_cast<size_t>(nStart), lpszFind, std::strlen(lpszFind));
    return static_cast<int>(at);
}

bool strcmp_wildcard(const char* src_str, const char* match_str, bool match_case) {
    if (!src_str || !match_str) return false;
    return glob_match(fold(src_str, match_case), fold(match_str, match_case));
}

bool match_string_i(char* pattern, const char* str, TailStar tail) {
    if (!pattern || !str) return false;
    const char* p = pattern;
    const char* s = str;
    while (*p) {
        if (*p == '?') {
            if (!*s) return false;
            ++p;
            ++s;
        } else if (*p == '*') {
            while (*p == '*') ++p;
            if (!*p) return tail == TailStar::may_be_empty || *s != 0;
            size_t run = std::strcspn(p, "*?");
            // A "*" directly before "?" matches nothing here; the loop comes back to the "?",
            // which then takes the next byte.
            if (run == 0) continue;
            const char* at = std::strstr(s, std::string(p, run).c_str());
            // Example: "*b" against "abab" takes the "b" at 1, leaves "ab" unmatched and ends
            // false, though the later "b" would fit.
            if (!at) return false;
            s = at + run;
            p += run;
        } else {
            if (*p != *s) return false;
            ++p;
            ++s;
        }
    }
    return *s == 0;
}

bool match_string(const char* pattern, const char* str, TailStar tail) {
    if (!pattern || !str) return false;
    // The copy gives match_string_i the writable buffer its signature asks for.
    std::string copy(pattern);
    return match_string_i(&copy[0], str, tail);
}

}  // namespace sp
