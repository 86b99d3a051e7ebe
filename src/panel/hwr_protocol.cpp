/*
 * Converts the handwriting panel's request fields into typed values and builds its JSON reply,
 * keeping no state between calls. Integer parameters and the writing band come from the request's
 * string map, and points come from a JSON body parsed beforehand. Each word of the reply is paired
 * with the pinyin from a caller-supplied function. Editing-key names map to keysyms through two
 * fixed tables.
 */
#include "hwr_protocol.h"

#include <json/json.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "imeipccommands.h"
#include "x11_fakeinput.h"

namespace hwrprotocol {
namespace {

struct KeyName {
    const char* name;
    int keysym;
};

// Holds an enter entry, which FAKE_KEYS lacks, so fakeKey("enter") gives 0.
const KeyName COMMIT_KEYS[] = {
    {imeipc::kFakeLeft, X11Fakeinput::kLeft},
    {imeipc::kFakeRight, X11Fakeinput::kRight},
    {imeipc::kFakeUp, X11Fakeinput::kUp},
    {imeipc::kFakeDown, X11Fakeinput::kDown},
    {imeipc::kFakeBackspace, X11Fakeinput::kBackSpace},
    {imeipc::kFakeSpace, X11Fakeinput::kSpace},
    {imeipc::kFakeEnter, X11Fakeinput::kReturn},
};

const KeyName FAKE_KEYS[] = {
    {"left", X11Fakeinput::kLeft}, {"right", X11Fakeinput::kRight},         {"up", X11Fakeinput::kUp},
    {"down", X11Fakeinput::kDown}, {"backspace", X11Fakeinput::kBackSpace}, {"space", X11Fakeinput::kSpace},
};

template <size_t N>
int findKey(const KeyName (&table)[N], const std::string& name) {
    for (const KeyName& k : table)
        if (name == k.name) return k.keysym;
    return 0;
}

}  // namespace

int intParam(const ImeGrpcParam& params, const char* name) {
    auto it = params.find(name);
    if (it == params.end()) throw std::out_of_range(std::string("missing parameter ") + name);
    const std::string& text = it->second;
    char* end = nullptr;
    // Cleared so that only this strtol call can leave ERANGE behind.
    errno = 0;
    const long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    // Empty text never reaches strtol, so the null end is not read. The first-character test
    // rejects leading spaces and "+", which strtol would accept. "-" alone leaves end on the "-"
    // and "4096x" leaves it on the "x", so both are refused.
    if (text.empty() || *end != '\0' || !(isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        throw std::invalid_argument(std::string("parameter ") + name + " is not a decimal integer");
    // Runs after the format test, so "99999999999x" is reported as not an integer, while
    // "99999999999" exceeds INT_MAX whether or not it fits a long.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        throw std::out_of_range(std::string("parameter ") + name + " is out of range");
    return static_cast<int>(v);
}

bool readBand(const ImeGrpcParam& params, Glyr_RECT& band) {
    // Once "left" is present every other side is required, so a missing "right" throws after left
    // has already been written into band.
    if (!params.count(imeipc::kParamLeft)) return false;
    band.left = intParam(params, imeipc::kParamLeft);
    band.right = intParam(params, imeipc::kParamRight);
    band.top = intParam(params, imeipc::kParamTop);
    band.bottom = intParam(params, imeipc::kParamBottom);
    return true;
}

bool parseJson(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

std::vector<Glyr_POINT_T> readPoints(const Json::Value& root) {
    // A root that is not an object, or a "points" that is a number or absent, has size 0 and gives
    // no points.
    const Json::Value points = root.isObject() ? root["points"] : Json::Value();
    std::vector<Glyr_POINT_T> out(points.size());
    for (Json::ArrayIndex i = 0; i < points.size(); ++i) {
        const Json::Value& p = points[i];
        out[i].x = static_cast<int16_t>(p.get("x", 0).asInt());
        out[i].y = static_cast<int16_t>(p.get("y", 0).asInt());
    }
    return out;
}

std::string resultsJson(const std::vector<std::string>& words,
                        const std::function<std::string(const std::string&)>& pinyinOf) {
    Json::Value root;
    for (const std::string& w : words) {
        Json::Value item;
        item["pinyin"] = pinyinOf ? pinyinOf(w) : std::string();
        item["word"] = w;
        // With no words root stays null and is written as "null"; the first append makes it an
        // object holding the array.
        root["results"].append(item);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

int commitKey(const std::string& str) { return findKey(COMMIT_KEYS, str); }

int fakeKey(const std::string& name) { return findKey(FAKE_KEYS, name); }

}  // namespace hwrprotocol
