/*
 * Splits byte or wide text at a set of separator characters and parses attribute/value pieces.
 * Every split_str form ends in split_any, which walks the text once, tracks an open quote and
 * hands each span between separators to add_piece. add_piece then unquotes, caps, trims and drops
 * blanks as SplitOptions says. The mixed-width forms convert the whole text first. attr_vals
 * chains both halves: it splits with trimming, blank removal and quote stripping on, parses each
 * piece with get_attrib_and_value, and leaves storing each pair to a callback.
 */
#include "sp_split.h"

#include <cstring>
#include <cwchar>

#include "sp_convert.h"
#include "sp_string.h"

namespace sp {

namespace {

// Longest piece kept, terminator excluded: 400-byte and 1024-unit work buffers.
constexpr size_t kBytePieceMax = 399;
constexpr size_t kWidePieceMax = 1023;
// Longest attribute value kept, terminator excluded: a 400-unit work buffer.
constexpr size_t kAttrMax = 399;

struct SplitOptions {
    bool trim;
    bool ignore_blank;
    bool supp_quote;
    bool trim_quote;
    bool supp_quanjiao;
};

// A null spliter has no separators, so the whole text is one piece. split_any never passes the
// terminator here, which strchr would otherwise match.
bool is_separator(char c, const char* spliter) { return spliter && ::strchr(spliter, c); }
bool is_separator(wchar_t c, const wchar_t* spliter) { return spliter && ::wcschr(spliter, c); }

bool starts_double_byte(const char* p, const SplitOptions& opt) {
    return opt.supp_quanjiao && is_quanjiao(p);
}
bool starts_double_byte(const wchar_t*, const SplitOptions&) { return false; }

// The byte form trims spaces and control bytes, plus the 0xA1 0xA1 pair when supp_quanjiao is set.
void trim_piece(std::string& piece, const SplitOptions& opt) { trim_str(piece, ' ', opt.supp_quanjiao); }
void trim_piece(std::wstring& piece, const SplitOptions&) { trim_str(piece); }

template <typename C>
void add_piece(const C* begin, size_t len, std::vector<std::basic_string<C>>& out, const SplitOptions& opt,
               size_t max_len) {
    // Unquoting comes before the cap and the trim. "'x y'" gives x y, an unclosed "'x" still loses
    // its opening quote, and a piece with a space before its quote keeps both quotes.
    if (opt.supp_quote && opt.trim_quote && len > 0 && is_quote(begin[0])) {
        C quote = begin[0];
        ++begin;
        --len;
        if (len > 0 && begin[len - 1] == quote) --len;
    }
    std::basic_string<C> piece(begin, len < max_len ? len : max_len);
    // ignore_blank trims as well, so a piece of only spaces counts as blank.
    if (opt.trim || opt.ignore_blank) trim_piece(piece, opt);
    if (opt.ignore_blank && piece.empty()) return;
    out.push_back(piece);
}

template <typename C>
int split_any(const C* str, std::vector<std::basic_string<C>>& out, const C* spliter, const SplitOptions& opt,
              size_t max_len) {
    // Null or empty text adds nothing, not even one empty piece.
    if (!str || !*str) return 0;
    size_t cursor = 0;
    C quote = 0;
    for (size_t i = 0;; ++i) {
        C c = str[i];
        if (c != 0 && starts_double_byte(str + i, opt)) {
            ++i;  // both bytes belong to the character
            continue;
        }
        // Quote characters stay in the piece and are never separators. Only the kind that opened a
        // quote closes it, so inside '...' a double quote is plain text. An unclosed quote stops
        // splitting to the end.
        if (c != 0 && opt.supp_quote && is_quote(c)) {
            if (!quote) {
                quote = c;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        // With ",", "a,'b,c',d" gives "a", "'b,c'" and "d" (with trim_quote the middle piece is
        // b,c), while "a,,b," gives "a", "", "b", "".
        if (c == 0 || (!quote && is_separator(c, spliter))) {
            add_piece(str + cursor, i - cursor, out, opt, max_len);
            if (c == 0) break;
            cursor = i + 1;
        }
    }
    return 0;
}

template <typename C>
int attrib_and_value(const C* attr_val, std::basic_string<C>& attr, std::basic_string<C>& val, const C* split,
                     bool trim) {
    typedef std::basic_string<C> S;
    val.clear();
    attr.clear();
    if (!attr_val) return 0;
    S text(attr_val);
    // A null split finds nothing, so the whole text, cut, becomes the attribute and val stays
    // empty.
    size_t at = split ? text.find_first_of(split) : S::npos;
    // An over-long attribute is cut like an over-long value rather than overrunning.
    attr = text.substr(0, at < kAttrMax ? at : kAttrMax);
    if (trim) trim_str(attr);
    if (at == S::npos) return 0;
    // Untrimmed, val is everything after the separator, with no length cap and its quotes left in
    // place.
    if (!trim) {
        val = text.substr(at + 1);
        return 0;
    }
    // Trimmed, val passes through this buffer, which caps it at kAttrMax units. dequote_str then
    // drops one matching pair of outer quotes: " k = 'v w' " with "=" gives attr "k" and val "v
    // w".
    C buf[kAttrMax + 1];
    strsncpy(buf, text.c_str() + at + 1, kAttrMax + 1);
    trim_str(buf);
    val = dequote_str(buf);
    return 0;
}

template <typename Attrs, typename Add>
int attr_vals(const char* str, Attrs& attrs, bool supp_quote, const char* splt, const char* token, Add add) {
    // Unlike split_str's output, attrs is cleared first. Pieces arrive trimmed with blanks
    // dropped, and each is cut at the first character of token.
    attrs.clear();
    str_arr pieces;
    split_str(str, pieces, splt, true, true, supp_quote, true, false);
    std::string attr, val;
    for (const auto& piece : pieces) {
        get_attrib_and_value(piece.c_str(), attr, val, token, true);
        add(attr, val);
    }
    return 0;
}

}  // namespace

int split_str(const char* str, str_arr& subs_array, const char* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote, bool supp_quanjiao) {
    SplitOptions opt{trim, ignore_blank, supp_quote, trim_quote, supp_quanjiao};
    return split_any(str, subs_array, spliter, opt, kBytePieceMax);
}

int split_str(const wchar_t* str, wstr_arr& subs_array, const wchar_t* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote) {
    SplitOptions opt{trim, ignore_blank, supp_quote, trim_quote, false};
    return split_any(str, subs_array, spliter, opt, kWidePieceMax);
}

int split_str(const char* str, wstr_arr& subs_array, const wchar_t* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote) {
    // A null text returns before conversion and leaves subs_array untouched.
    if (!str) return 0;
    std::wstring wide = char2wchar(str);
    return split_str(wide.c_str(), subs_array, spliter, trim, ignore_blank, supp_quote, trim_quote);
}

int split_str(const wchar_t* str, str_arr& subs_array, const char* spliter, bool trim, bool ignore_blank,
              bool supp_quote, bool trim_quote) {
    if (!str) return 0;
    std::string bytes = wchar2char(str);
    return split_str(bytes.c_str(), subs_array, spliter, trim, ignore_blank, supp_quote, trim_quote, false);
}

int get_attrib_and_value(const char* attr_val, std::string& attr, std::string& val, const char* split,
                         bool trim) {
    return attrib_and_value(attr_val, attr, val, split, trim);
}

int get_attrib_and_value(const wchar_t* attr_val, std::wstring& attr, std::wstring& val, const wchar_t* split,
                         bool trim) {
    return attrib_and_value(attr_val, attr, val, split, trim);
}

int str_to_attr_vals(const char* str, str_map& attrs, bool trim, bool supp_quote, const char* splt,
                     const char* token) {
    return attr_vals(
        str, attrs, supp_quote, splt, token,
        [&attrs](const std::string& a, const std::string& v) { attrs.insert(std::make_pair(a, v)); });
}

int str_to_attr_vals(const char* str, str_pair_arr& attrs, bool trim, bool supp_quote, const char* splt,
                     const char* token) {
    return attr_vals(str, attrs, supp_quote, splt, token,
                     [&attrs](const std::string& a, const std::string& v) { attrs.emplace_back(a, v); });
}

}  // namespace sp
