/*
 * Converts a custom phrase list between a UTF-16 file, one "i=p,o" line per entry, and a JSON
 * document of a "lexicon" array and a "version" of "1.0". customPhrasesToJson drops the file's
 * first two bytes, reads units low byte first, splits the lines, parses each into a PhraseEntry
 * and writes the document by hand in the styled writer's layout. customPhrasesFromJson checks the
 * document, rebuilds the lines and writes them back as FF FE followed by little-endian units.
 * UTF-8 and UTF-16 meet through appendUtf8 and utf8ToUnits, which pair surrogates; the single-unit
 * helpers handle up to three UTF-8 bytes per unit.
 */
#include "custom_phrase_convert.h"

#include <json/json.h>

#include <climits>
#include <cmath>
#include <memory>

#include "dongle_log.h"

namespace nimbo {

namespace {

bool isHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }
// A UTF-8 continuation byte has the form 10xxxxxx, 0x80 to 0xBF.
bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// A 4-byte sequence of a character beyond the BMP as its surrogate pair; false when
// `in` does not start with one.
bool decodeSupplementary(const unsigned char* in, unsigned short* high, unsigned short* low) {
    // Only lead bytes F0 to F4 can open a four-byte sequence.
    if (in[0] < 0xF0 || in[0] > 0xF4) return false;
    if (!isContinuation(in[1]) || !isContinuation(in[2]) || !isContinuation(in[3])) return false;
    unsigned cp =
        ((in[0] & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
    // Refuses overlong forms below 0x10000 and values past 0x10FFFF.
    if (cp < 0x10000 || cp > 0x10FFFF) return false;
    // F0 9F 98 80 gives cp 0x1F600; less 0x10000 is 0xF600, so high is 0xD800 + 0x3D = 0xD83D and
    // low is 0xDC00 + 0x200 = 0xDE00.
    cp -= 0x10000;
    *high = static_cast<unsigned short>(0xD800 + (cp >> 10));
    *low = static_cast<unsigned short>(0xDC00 + (cp & 0x3FF));
    return true;
}

// Appends the UTF-8 form of units[0..n), pairing surrogates.
void appendUtf8(const char16_t* units, size_t n, std::string* out) {
    char buf[5];
    for (size_t i = 0; i < n; ++i) {
        unsigned u = units[i];
        // A high surrogate counts only when a low one follows within n: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes, and both units are consumed.
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(units[i + 1])) {
            unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            ++i;
            continue;
        }
        // Any other unit, an unpaired surrogate included, becomes one to three bytes; buf has room
        // for three plus the zero that ucs2utf8_1 writes after them.
        int len = ucs2utf8_1(static_cast<unsigned short>(u), buf);
        out->append(buf, static_cast<size_t>(len));
    }
}

// The units in [from, to); from == to gives an empty string.
std::string toUtf8(const std::u16string& units, size_t from, size_t to) {
    std::string out;
    appendUtf8(units.data() + from, to - from, &out);
    return out;
}

// The leading decimal digits (after an optional sign) as int; 0 when there are none.
int leadingNumber(const std::string& text) {
    // A leading sign is skipped here and applied at the end: "+7" gives 7, "-12x" gives -12, "" or
    // "x" gives 0.
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamped at INT_MAX so a long run of digits cannot overflow the accumulator; with a '-'
        // the result is -INT_MAX.
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(!text.empty() && text[0] == '-' ? -value : value);
}

// One line as the members it yields, in the writer's key order (i, o, p).
struct PhraseEntry {
    // The flags record which parts the line held, so writeDocument emits only those members.
    bool hasI = false, hasO = false, hasP = false;
    std::string i, o;
    int p = 0;
};

// "ab=3,c,d" traces as: the '=' at 2 gives i "ab" and switches the delimiter to ','; the ',' at 4
// gives p 3; the last unit then closes o as "c,d".
PhraseEntry parseLine(const std::u16string& line) {
    PhraseEntry entry;
    char16_t delimiter = u'=';
    size_t start = 0;
    for (size_t pos = 0; pos < line.size(); ++pos) {
        // The last unit always closes the entry, whatever it is: the text from start to the end
        // becomes o, so a line with no '=' yields only o.
        if (pos + 1 == line.size()) {
            entry.o = toUtf8(line, start, line.size());
            entry.hasO = true;
            break;
        }
        // Once the number is read the rest of the line is the phrase, commas and all.
        if (entry.hasP || line[pos] != delimiter) continue;
        std::string piece = toUtf8(line, start, pos);
        if (start == 0) {
            entry.i = piece;
            entry.hasI = true;
        } else {
            entry.p = leadingNumber(piece);
            entry.hasP = true;
        }
        start = pos + 1;
        delimiter = u',';
    }
    return entry;
}

// A JSON string with raw UTF-8, escaped as the JSON library does.
std::string quoted(const std::string& text) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    return Json::writeString(builder, Json::Value(text));
}

// The document in the layout of the JSON library's styled writer (three spaces a
// level, " : ", one member a line, a line feed at the end), with raw UTF-8.
std::string writeDocument(const std::vector<PhraseEntry>& entries) {
    std::string out = "{\n   \"lexicon\" : [";
    for (size_t n = 0; n < entries.size(); ++n) {
        const PhraseEntry& e = entries[n];
        std::vector<std::string> members;
        if (e.hasI) members.push_back("\"i\" : " + quoted(e.i));
        if (e.hasO) members.push_back("\"o\" : " + quoted(e.o));
        if (e.hasP) members.push_back("\"p\" : " + std::to_string(e.p));
        // A comma ends every entry but the last, put before each entry after the first.
        out += n == 0 ? "\n" : ",\n";
        out += "      {\n";
        for (size_t m = 0; m < members.size(); ++m)
            out += "         " + members[m] + (m + 1 < members.size() ? ",\n" : "\n");
        out += "      }";
    }
    // With no entries the document is "{\n   \"lexicon\" : [],\n   \"version\" : \"1.0\"\n}\n".
    out += entries.empty() ? "],\n" : "\n   ],\n";
    out += "   \"version\" : \"1.0\"\n}\n";
    return out;
}

// jsoncpp's conversions where they are defined; false where they are not (those would
// throw or give a made-up value).
bool textOf(const Json::Value& v, std::string* out) {
    // A missing member reads as null and gives an empty string; numbers, arrays and objects are
    // refused.
    if (v.isNull()) {
        out->clear();
    } else if (v.isString()) {
        *out = v.asString();
    } else if (v.isBool()) {
        *out = v.asBool() ? "true" : "false";
    } else {
        return false;
    }
    return true;
}

bool intOf(const Json::Value& v, int* out) {
    if (v.isNull()) {
        *out = 0;
    } else if (v.isBool()) {
        *out = v.asBool() ? 1 : 0;
    } else if (v.isNumeric()) {
        // Numbers are cut toward zero (2.9 gives 2, -2.9 gives -2), and one outside int's range is
        // refused instead of wrapping.
        double d = std::trunc(v.asDouble());
        if (d < INT_MIN || d > INT_MAX) return false;
        *out = static_cast<int>(d);
    } else {
        return false;
    }
    return true;
}

bool appendLexiconLines(const Json::Value& lexicon, std::string* text) {
    // Only a non-empty object is refused; an empty object falls through to the no-lines case
    // below.
    if (lexicon.isObject() && !lexicon.empty()) return false;
    if (!lexicon.isArray()) return true;  // missing, null, a scalar or {}: no lines
    for (const Json::Value& entry : lexicon) {
        // A null entry is kept and becomes the line "=0,".
        if (!entry.isNull() && !entry.isObject()) return false;
        std::string i, o;
        int p = 0;
        // Members are converted o, p, i; any one of the wrong kind refuses the whole document, and
        // absent ones give "" and 0.
        if (!entry.isNull() && (!textOf(entry["o"], &o) || !intOf(entry["p"], &p) || !textOf(entry["i"], &i)))
            return false;
        *text += i + "=" + std::to_string(p) + "," + o + "\n";
    }
    return true;
}

}  // namespace

// Counts units up to the first zero unit; the zero must be there.
int wcslen(const unsigned short* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// 0x4E2D gives E4 B8 AD and returns 3; a zero byte always follows the encoded bytes, so out needs
// one byte more than the count returned.
int ucs2utf8_1(unsigned short unit, char* out) {
    if (unit < 0x80) {
        out[0] = static_cast<char>(unit);
        out[1] = 0;
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        out[2] = 0;
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    out[3] = 0;
    return 3;
}

// A two- or three-byte form is taken only when all its continuation bytes follow; any other byte,
// four-byte leads included, becomes a unit of its own value and consumes one byte, so a lone 0xE9
// gives 0x00E9.
int utf8ucs2_1(const char* in, unsigned short* out) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in);
    unsigned short unit = s[0];
    int used = 1;
    // The conditions stop at the first byte that is not a continuation, so a terminating zero is
    // never read past.
    if (s[0] >= 0xC0 && s[0] <= 0xDF && isContinuation(s[1])) {
        unit = static_cast<unsigned short>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
        used = 2;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF && isContinuation(s[1]) && isContinuation(s[2])) {
        unit = static_cast<unsigned short>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
        used = 3;
    }
    // A null out only measures how many bytes the next character takes.
    if (out) *out = unit;
    return used;
}

int ucs2utf8s_1(const unsigned short* in, char* out) {
    std::u16string units(reinterpret_cast<const char16_t*>(in), static_cast<size_t>(wcslen(in)));
    std::string text;
    appendUtf8(units.data(), units.size(), &text);
    // out needs room for every UTF-8 byte plus the zero written after them; the returned count
    // leaves the zero out.
    text.copy(out, text.size());
    out[text.size()] = 0;
    return static_cast<int>(text.size());
}

void ucs2utf8s_1(std::u16string& in, std::string& out) {
    // Only the units before the first zero are converted, all of them when there is none.
    size_t n = in.find(u'\0');
    out.clear();
    appendUtf8(in.data(), n == std::u16string::npos ? in.size() : n, &out);
}

// capacity counts units with the terminator, so 4 holds at most 3 units and a zero; a capacity of
// zero or less writes nothing.
int utf8ucs2s_1(const char* in, unsigned short* out, int capacity) {
    if (capacity <= 0) return 0;
    int written = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in);
    while (*s && written < capacity - 1) {
        unsigned short high, low;
        // A surrogate pair is written only when both of its units fit ahead of the terminator.
        if (written + 2 <= capacity - 1 && decodeSupplementary(s, &high, &low)) {
            out[written++] = high;
            out[written++] = low;
            s += 4;
            continue;
        }
        s += utf8ucs2_1(reinterpret_cast<const char*>(s), &out[written++]);
    }
    out[written] = 0;
    return written;
}

std::u16string utf8ToUnits(const std::string& in) {
    // A zero byte after the last one keeps every look-ahead inside the buffer.
    std::string text = in + std::string(4, '\0');
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    std::u16string units;
    size_t i = 0;
    // A sequence cut at the end meets the zero padding, which is no continuation byte: a trailing
    // E4 B8 gives units 0x00E4 and 0x00B8.
    while (i < in.size()) {
        unsigned short high, low;
        if (decodeSupplementary(s + i, &high, &low)) {
            units.push_back(high);
            units.push_back(low);
            i += 4;
            continue;
        }
        unsigned short unit = 0;
        i += static_cast<size_t>(utf8ucs2_1(reinterpret_cast<const char*>(s + i), &unit));
        units.push_back(unit);
    }
    return units;
}

// Appends to lines without clearing it; "a\n\nb\n" adds "a", "" and "b", since a final newline
// opens no empty last line.
void splitStringByLine(std::u16string& text, std::vector<std::u16string>& lines) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n') continue;
        lines.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
}

std::string customPhrasesToJson(const std::string& fileBytes) {
    std::u16string units;
    // Starts at byte 2, so the first two bytes are skipped whatever they hold; a trailing odd byte
    // is ignored.
    for (size_t i = 2; i + 1 < fileBytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(fileBytes[i]) |
                                              (static_cast<unsigned char>(fileBytes[i + 1]) << 8)));
    std::vector<std::u16string> lines;
    splitStringByLine(units, lines);
    std::vector<PhraseEntry> entries;
    for (const std::u16string& line : lines)
        if (!line.empty()) entries.push_back(parseLine(line));
    return writeDocument(entries);
}

PhraseImport customPhrasesFromJson(const std::string& data, std::string* image) {
    // Everything from the first zero byte on is ignored.
    std::string text = data.substr(0, data.find('\0'));
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // A parse failure returns NotJson without logging, while each refusal below logs its reason;
    // image is written only on success.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return PhraseImport::NotJson;
    if (!root.isObject()) {
        DONGLELOG_ERROR("nimbo::customPhrasesFromJson | document is not an object, refused");
        return PhraseImport::Refused;
    }
    const Json::Value& version = root["version"];
    // The version must be exactly the string "1.0", the one writeDocument emits.
    if (!version.isString() || version.asString() != "1.0") {
        DONGLELOG_ERROR("nimbo::customPhrasesFromJson | version is not \"1.0\", refused");
        return PhraseImport::Refused;
    }
    std::string lines;
    if (!appendLexiconLines(root["lexicon"], &lines)) {
        DONGLELOG_ERROR("nimbo::customPhrasesFromJson | lexicon entries of the wrong kind, refused");
        return PhraseImport::Refused;
    }
    std::u16string units = utf8ToUnits(lines);
    // Replaces whatever image held; "a=0,b\n" becomes FF FE 61 00 3D 00 30 00 2C 00 62 00 0A 00.
    image->assign("\xFF\xFE", 2);
    for (char16_t u : units) {
        // Low byte first: 0x4E2D is written as 2D 4E, the order customPhrasesToJson reads back.
        image->push_back(static_cast<char>(u & 0xFF));
        image->push_back(static_cast<char>(u >> 8));
    }
    return PhraseImport::Converted;
}

}  // namespace nimbo
