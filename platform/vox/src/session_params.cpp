/*
 * Parses the comma-separated key=value parameter text into a map, then into SessionParams.
 * parseParams only splits and normalises. readSessionParams applies defaults, lower-cases the
 * values it reads, and rejects settings the recogniser cannot serve.
 */
#include "session_params.h"

#include <cctype>
#include <cstdlib>

namespace vox {

static std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool parseParams(const char* text, ParamMap& out, std::string& error) {
    out.clear();
    if (!text) return true;
    const std::string all(text);
    size_t start = 0;
    // The <= makes the text after the last comma still get read; an empty text yields one empty
    // pair and no entries.
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        const std::string pair = trim(all.substr(start, comma - start));
        // Moving past the comma before the empty-pair skip keeps that skip from looping forever.
        start = comma + 1;
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) {
            error = "pair without '=': " + pair;
            return false;
        }
        const std::string key = lower(trim(pair.substr(0, eq)));
        if (key.empty()) {
            error = "pair without a key: " + pair;
            return false;
        }
        // Only keys are lower-cased here; values keep their case until readSessionParams reads
        // them.
        out[key] = trim(pair.substr(eq + 1));
    }
    return true;
}

static bool readInt(const ParamMap& params, const char* key, int& out, std::string& error) {
    const auto it = params.find(key);
    if (it == params.end()) return true;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    // Rejects empty text, trailing characters, negatives and values above ten million, such as
    // "16k" or "-1"; a missing key leaves out untouched.
    if (it->second.empty() || *end != '\0' || v < 0 || v > 10000000) {
        error = std::string("not a number: ") + key + " = " + it->second;
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool readSessionParams(const char* text, SessionParams& out, std::string& error) {
    ParamMap params;
    if (!parseParams(text, params, error)) return false;
    // Reset so every field the text does not name gets its default.
    out = SessionParams();
    auto value = [&](const char* key) {
        const auto it = params.find(key);
        return it == params.end() ? std::string() : lower(it->second);
    };
    // An empty language value keeps the default rather than clearing it.
    if (!value("language").empty()) out.language = value("language");
    out.accent = value("accent");
    if (!readInt(params, "sample_rate", out.sampleRate, error)) return false;
    if (!readInt(params, "eos", out.eosMs, error)) return false;
    // A missing sample_rate keeps the default 16000 and passes this check.
    if (out.sampleRate != 16000) {
        error = "unsupported sample_rate " + std::to_string(out.sampleRate) + " (16000 only)";
        return false;
    }
    // Any value other than wpgs, including no value, turns partial results off.
    out.partials = value("dwa") == "wpgs";
    const std::string type = value("result_type");
    if (type == "plain") {
        out.json = false;
    } else if (!type.empty() && type != "json") {
        error = "unsupported result_type " + type;
        return false;
    }
    const std::string encoding = value("result_encoding");
    // Both spellings of UTF-8 are accepted; any other value given is an error.
    if (!encoding.empty() && encoding != "utf8" && encoding != "utf-8") {
        error = "unsupported result_encoding " + encoding;
        return false;
    }
    return true;
}

}  // namespace vox
