/*
 * Turns recognised words into the caller's result text. spaced prepares the word slots for the
 * language, json wraps them with a sequence number and an end flag, and plain concatenates them.
 */
#include "result_text.h"

#include <cstdio>

namespace vox {

// Writes s as a quoted JSON string, escaping quote, backslash and control bytes; bytes 0x80 and
// above pass through unchanged, so UTF-8 text stays as it is.
static void appendEscaped(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

std::vector<std::string> ResultText::spaced(const std::vector<std::string>& words,
                                            const std::string& language) {
    // Chinese is written without spaces between words.
    if (language.compare(0, 2, "zh") == 0) return words;
    std::vector<std::string> out;
    for (const std::string& w : words) out.push_back(out.empty() ? w : " " + w);
    return out;
}

std::string ResultText::json(int sn, bool last, Correction correction,
                             const std::vector<std::string>& words) {
    std::string out = "{\"sn\":" + std::to_string(sn) + ",\"ls\":" + (last ? "true" : "false");
    if (correction == Correction::Replace) out += ",\"pgs\":\"rpl\"";
    out += ",\"ws\":[";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) out += ',';
        // Each word gets its own slot with a single candidate; bg and sc are always written as 0.
        out += "{\"bg\":0,\"cw\":[{\"w\":";
        appendEscaped(out, words[i]);
        out += ",\"sc\":0}]}";
    }
    out += "]}";
    return out;
}

std::string ResultText::plain(const std::vector<std::string>& words) {
    std::string out;
    // Joining without separators works because spaced has already put the spaces in.
    for (const std::string& w : words) out += w;
    return out;
}

}  // namespace vox
