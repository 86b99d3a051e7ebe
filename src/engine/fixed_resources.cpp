/*
 * Builds the engine's fixed resource list, each entry pairing a name, a file path and a resource
 * id.
 */
#include "fixed_resources.h"

std::vector<OrrResource> fixedResourceTable(const std::string& imeDir, const std::string& userdict,
                                            const std::string& usercustom) {
    // Installed tables sit directly under imeDir, joined with one slash; a trailing slash in
    // imeDir gives a doubled one.
    const std::string ime = imeDir + "/";
    // The user's dictionary and custom phrases are used exactly as given, not placed under imeDir.
    return {
        {"SYMBOL_MAP", ime + "pinyin.sym", RESID_SYMBOL_MAP},
        {"SYLLABLE_TABLE", ime + "pinyin.map", RESID_SYLLABLE_TABLE},
        {"SEQUENCE_CORRECT", ime + "pinyin.map.cor", RESID_SEQUENCE_CORRECT},
        {"MAIN_DICT", ime + "ime.lit", RESID_MAIN_DICT},
        {"ENG_DICT", ime + "english.lit", RESID_ENG_DICT},
        {"NONCOMMON_DICT", ime + "ime.non-common.lit", RESID_NONCOMMON_DICT},
        {"USER_DICT", userdict, RESID_USER_DICT},
        {"USER_CUSTOM", usercustom, RESID_CUSTOM},
        {"TRAD_SIMPLE", ime + "simple_trad.lit", RESID_TRAD_SIMPLE},
        {"UNI_PINYIN", ime + "error_syllable.lit", RESID_UNI_PINYIN},
        {"POEM_DICT", ime + "poem.lit", RESID_POEM_DICT},
        {"STROKE", ime + "stroke.map", RESID_STROKE},
    };
}
