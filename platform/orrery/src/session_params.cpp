/*
 * Parses and reports the three instance parameters as decimal strings: the input method, the
 * double-pinyin scheme and the fuzzy mask. set checks the key, then the digits, then the range for
 * that key. It writes a field only after every check has passed.
 */
#include "session_params.h"

#include <cerrno>
#include <cstdlib>

#include "fuzzy_rules.h"
#include "orrery/orr_sdk.h"

namespace orrery {
namespace {

const char kMethod[] = "par_param_method";
const char kSubMethod[] = "par_param_submethod";
const char kFuzzy[] = "ipt_param_fuzzypy";

// Digits only, with no sign or spaces, and at most 18 of them, so strtoll cannot overflow: the
// largest accepted value, 999999999999999999, is below the long long maximum.
bool parseDecimal(const std::string& text, long long& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// out is written only on a match, so an unknown method code leaves the method as it was.
bool methodOf(long long value, InputMethod& out) {
    switch (value) {
        case ORR_METHOD_WUBI:
            out = InputMethod::Wubi;
            return true;
        case ORR_METHOD_STROKE:
            out = InputMethod::Stroke;
            return true;
        case ORR_METHOD_PINYIN:
            out = InputMethod::Pinyin;
            return true;
        case ORR_METHOD_DOUBLE_PINYIN:
            out = InputMethod::DoublePinyin;
            return true;
        default:
            return false;
    }
}

// Pinyin has no case of its own and is reported through the default.
long long valueOf(InputMethod m) {
    switch (m) {
        case InputMethod::Wubi:
            return ORR_METHOD_WUBI;
        case InputMethod::Stroke:
            return ORR_METHOD_STROKE;
        case InputMethod::DoublePinyin:
            return ORR_METHOD_DOUBLE_PINYIN;
        default:
            return ORR_METHOD_PINYIN;
    }
}

}  // namespace

int SessionParams::set(const std::string& key, const std::string& value) {
    if (key != kMethod && key != kSubMethod && key != kFuzzy) return ORR_E_BAD_PARAM_KEY;
    long long v = 0;
    if (!parseDecimal(value, v)) return ORR_E_BAD_PARAM_VALUE;
    if (key == kMethod) {
        return methodOf(v, method) ? ORR_OK : ORR_E_BAD_PARAM_VALUE;
    }
    if (key == kSubMethod) {
        // Schemes 1 to 7 inclusive; 0 or 8 is rejected.
        if (v < 1 || v > 7) return ORR_E_BAD_PARAM_VALUE;
        doublePinyinScheme = static_cast<int>(v);
        return ORR_OK;
    }
    // Any bit outside kFuzzyAllBits rejects the whole value; an accepted mask is stored as given.
    if ((v & ~static_cast<long long>(kFuzzyAllBits)) != 0) return ORR_E_BAD_PARAM_VALUE;
    fuzzyMask = static_cast<uint32_t>(v);
    return ORR_OK;
}

int SessionParams::get(const std::string& key, std::string& value) const {
    // Each value is written back in the same decimal form that set reads.
    if (key == kMethod)
        value = std::to_string(valueOf(method));
    else if (key == kSubMethod)
        value = std::to_string(doublePinyinScheme);
    else if (key == kFuzzy)
        value = std::to_string(fuzzyMask);
    else
        return ORR_E_BAD_PARAM_KEY;
    return ORR_OK;
}

}  // namespace orrery
