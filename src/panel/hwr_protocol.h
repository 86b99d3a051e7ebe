// The handwriting panel's messages ("SpecificHwr"): integer parameters, the
// writing band, the points of a "process" request, the reply's JSON and the
// names of the editing keys. Pure conversions, tested without a server.
#pragma once

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "glyphkit/glyphkit.h"
#include "imeparamsbody.h"

namespace hwrprotocol {

// The reply to an association on an empty word.
constexpr char kNoResults[] = "{\"results\": []}";

// A decimal integer parameter. Throws std::out_of_range (missing, too large)
// or std::invalid_argument; the exception's text is what the panel is told.
int intParam(const ImeGrpcParam& params, const char* name);

// The writing band ("left", "right", "top", "bottom"); false when the request
// has none ("left" absent). Throws as intParam for a bad side.
bool readBand(const ImeGrpcParam& params, Glyr_RECT& band);

// Parses a request's data; false when it is no JSON.
bool parseJson(const std::string& text, Json::Value& root);
// The points of a parsed "process" request ({"points":[{"x":1,"y":2},...]}),
// none when the request holds none. Throws std::exception (its text for the
// panel) for values of the wrong type.
std::vector<Glyr_POINT_T> readPoints(const Json::Value& root);

// {"results":[{"pinyin":p,"word":w},...]} plus a line feed; "null" and a line
// feed when there is no word, as the panel expects. Words are written as they
// are, not as \u escapes.
std::string resultsJson(const std::vector<std::string>& words,
                        const std::function<std::string(const std::string&)>& pinyinOf);

// The keysym of a "commit" text that names an editing key ("fake_left"...), or 0.
int commitKey(const std::string& str);
// The keysym of a "fakekey" name ("left"...), or 0.
int fakeKey(const std::string& name);

}  // namespace hwrprotocol
