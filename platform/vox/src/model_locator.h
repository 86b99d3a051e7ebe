// Where the model of a language lives. A language's folder is set with the
// environment variable VOX_MODEL_<LANGUAGE> (upper case, e.g. VOX_MODEL_ZH_CN),
// or VOX_MODEL_<LANGUAGE>_<ACCENT> for one accent; en_us defaults to the
// system's pocketsphinx model.
#pragma once

#include <string>

namespace vox {

struct ModelFiles {
    std::string acoustic;  // folder with "mdef"
    std::string languageModel;
    std::string dictionary;
};

class ModelLocator {
public:
    // The variable consulted first for this language and accent.
    static std::string variableName(const std::string& language, const std::string& accent);
    // The model folder, or empty when none is set for the language.
    static std::string folderFor(const std::string& language, const std::string& accent);
    // A model folder holds an acoustic-model subfolder (the one with "mdef"),
    // a language model "*.lm.bin", "*.lm" or "*.lm.dmp" (phone-loop models
    // "*-phone.*" skipped) and a dictionary "*.dict" or "*.dic"; the first in
    // name order is taken. False with `error` when a part is missing.
    static bool findFiles(const std::string& folder, ModelFiles& out, std::string& error);
};

}  // namespace vox
