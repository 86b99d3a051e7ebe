/*
 * Reads the key session's settings from the KestimeCfg singleton: input mode and phonetic habit
 * pick Wubi, full or double pinyin. The page keys and fuzzy syllables are texts of binary digits
 * parsed by parseBinary, and the candidate count is clamped. A bad value is logged and replaced by
 * a default instead of being passed on.
 */
#include "session_settings.h"

#include <cctype>

#include "dongle_log.h"
#include "kestime_cfg.h"
#include "orr_session.h"

namespace session_settings {

namespace {

const int kDefaultCandidates = 5;
const int kDefaultPageBits = 7;

// Mask pairs of the nine fuzzy-syllable bits, from bit 0 ("in=ing") up.
const int kFuzzyPairs[9] = {0xC000, 0x3000, 0x0C00, 0x00C0, 0x0300, 0x300000, 0x0030, 0x000C, 0x0003};

}  // namespace

bool isWubi() { return KestimeCfg::instance().input_mode() == 2; }

bool isFullPinyin() {
    const KestimeCfg& cfg = KestimeCfg::instance();
    return cfg.input_mode() == 1 && cfg.phonetic_habit() == 1;
}

bool isDoublePinyin() {
    const KestimeCfg& cfg = KestimeCfg::instance();
    return cfg.input_mode() == 1 && cfg.phonetic_habit() == 2;
}

int parseBinary(const std::string& text) {
    // At most 31 digits keep the value within a positive int; "101" goes 1, 2, 5.
    if (text.empty() || text.size() > 31) return -1;
    int value = 0;
    for (char c : text) {
        if (c != '0' && c != '1') return -1;
        value = (value << 1) | (c - '0');
    }
    return value;
}

int pageTurningBits() {
    const std::string text = KestimeCfg::instance().page_turning_shortcut();
    const int bits = parseBinary(text);
    if (bits < 0) {
        DONGLELOG_ERROR("OrrSession::Init | page_turning_shortcut not binary digits, using %d",
                        kDefaultPageBits);
        return kDefaultPageBits;
    }
    return bits;
}

int candidatesPerPage() {
    const int n = KestimeCfg::instance().preliminary_word_num();
    // 0 gives 5 and 150 gives 100.
    if (n < 1) {
        DONGLELOG_ERROR("OrrSession::Init | preliminary_word_num:%d below 1, using %d", n,
                        kDefaultCandidates);
        return kDefaultCandidates;
    }
    if (n > kMaxCandidates) {
        DONGLELOG_ERROR("OrrSession::Init | preliminary_word_num:%d too large, using %d", n, kMaxCandidates);
        return kMaxCandidates;
    }
    return n;
}

}  // namespace session_settings

int convertFuzzypy(const std::string& setting) {
    const int bits = session_settings::parseBinary(setting);
    if (bits < 0) {
        DONGLELOG_ERROR("convertFuzzypy | fuzzy_syllables not binary digits, no fuzzy syllables");
        return 0;
    }
    int mask = 0;
    // Only the nine lowest bits count: "11" sets bits 0 and 1, so the mask is the first two
    // entries ORed.
    for (int bit = 0; bit < 9; ++bit) {
        if (bits & (1 << bit)) mask |= session_settings::kFuzzyPairs[bit];
    }
    return mask;
}

void ToLowerString(std::string& text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
}
