// The session parameter text ("key = value" pairs joined by commas) and the
// settings a session takes from it.
#pragma once

#include <map>
#include <string>

namespace vox {

using ParamMap = std::map<std::string, std::string>;

// Empty pairs (",,") are skipped; a pair without '=' or with an empty key is an
// error. Keys and values are trimmed; a repeated key keeps its last value.
bool parseParams(const char* text, ParamMap& out, std::string& error);

struct SessionParams {
    std::string language = "zh_cn";  // the service's default language
    std::string accent;
    int sampleRate = 16000;
    int eosMs = 0;          // silence after speech that ends the session; 0 = only the last block does
    bool partials = false;  // "dwa = wpgs": partial results that replace each other
    bool json = true;       // "result_type": json (default) or plain
};

// Fills `out` from the parameter text; false with `error` set on a malformed
// text or a value this library cannot serve (only 16 kHz audio is recognised).
bool readSessionParams(const char* text, SessionParams& out, std::string& error);

}  // namespace vox
