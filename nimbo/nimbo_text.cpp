/*
 * Checks and cleans short texts before they are written into the ini file or used as a host
 * setting. The line-break and NUL test underlies both the key check and the stripping function.
 * The host check splits an optional port off the end, then judges the rest either as a plain host
 * name or as a bracketed IPv6 literal.
 */
#include "nimbo_text.h"

#include <cctype>

namespace nimbo {

bool isSafeIniText(const std::string& text) {
    // The set is built with an explicit length of three so the NUL is included; a plain literal
    // would end just before it.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string iniSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

bool isSafeIniKey(const std::string& key) {
    if (key.empty() || !isSafeIniText(key)) return false;
    if (key.find_first_of("=[]") != std::string::npos) return false;
    // A key starting with '#' or ';' would be read back as a comment line.
    if (key[0] == '#' || key[0] == ';') return false;
    return !isspace(static_cast<unsigned char>(key.front())) &&
           !isspace(static_cast<unsigned char>(key.back()));
}

namespace {

bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isHostName(const std::string& name) {
    if (name.empty() || name.size() > 253 || name.front() == '-' || name.front() == '.') return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return true;
}

bool isIpv6Literal(const std::string& text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
    for (size_t i = 1; i + 1 < text.size(); ++i)
        if (!isxdigit(static_cast<unsigned char>(text[i])) && text[i] != ':' && text[i] != '.') return false;
    return true;
}

}  // namespace

bool isValidHost(const std::string& host) {
    if (host.empty()) return false;
    std::string name = host;
    size_t close = host.rfind(']');
    size_t colon = host.rfind(':');
    // A colon counts as the port separator only when it comes after the last ']': "h:80" and
    // "[::1]:443" split there, while "[::1]" keeps its colons and is judged whole.
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        if (!isPort(host.substr(colon + 1))) return false;
        name = host.substr(0, colon);
    }
    // Text such as ":80" leaves an empty name and is rejected here.
    if (name.empty()) return false;
    return name.front() == '[' ? isIpv6Literal(name) : isHostName(name);
}

}  // namespace nimbo
