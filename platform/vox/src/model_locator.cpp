/*
 * Resolves a language and accent to a model folder, then finds the three pocketsphinx inputs
 * inside that folder. folderFor tries the accent-specific environment variable before the
 * language-only one, both named by variableName. It falls back to a built-in path only for en_us.
 * findFiles scans the folder's entries in sorted order and keeps the first acoustic subfolder,
 * language model and dictionary it meets.
 */
#include "model_locator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#ifndef VOX_DEFAULT_EN_US_MODEL
#define VOX_DEFAULT_EN_US_MODEL "/usr/share/pocketsphinx/model/en-us"
#endif

namespace vox {

// Maps each letter or digit to upper case and every other byte to '_', so "zh-cn" becomes "ZH_CN";
// the unsigned char cast keeps bytes above 127 from reaching isalnum as negative values.
static std::string envPart(const std::string& s) {
    std::string out;
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
    }
    return out;
}

// For example, language "en_us" with no accent gives "VOX_MODEL_EN_US", and with accent "x" gives
// "VOX_MODEL_EN_US_X".
std::string ModelLocator::variableName(const std::string& language, const std::string& accent) {
    std::string name = "VOX_MODEL_" + envPart(language);
    if (!accent.empty()) name += "_" + envPart(accent);
    return name;
}

std::string ModelLocator::folderFor(const std::string& language, const std::string& accent) {
    if (!accent.empty()) {
        const char* v = std::getenv(variableName(language, accent).c_str());
        // An empty variable counts as unset, so the lookup falls through to the next choice.
        if (v && *v) return v;
    }
    const char* v = std::getenv(variableName(language, "").c_str());
    if (v && *v) return v;
    // Only the exact string "en_us" gets the compiled-in default; readSessionParams lower-cases
    // the language before it gets here.
    if (language == "en_us") return VOX_DEFAULT_EN_US_MODEL;
    return std::string();
}

static bool isDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) return false;
    // Compares from the end backwards, ignoring case, so "X.LM.BIN" matches ".lm.bin".
    return std::equal(t.rbegin(), t.rend(), s.rbegin(), [](char a, char b) {
        return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
    });
}

bool ModelLocator::findFiles(const std::string& folder, ModelFiles& out, std::string& error) {
    // Cleared first so a failed scan leaves no stale paths from an earlier call.
    out = ModelFiles();
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        error = "model folder cannot be read: " + folder;
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir gives no set order; sorting makes the choice of the first match repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // A subfolder counts only if it holds a regular file named mdef; once one is taken, later
        // directories fail the file test below and are skipped.
        if (out.acoustic.empty() && isDir(path) && isFile(path + "/mdef")) {
            out.acoustic = path;
        } else if (!isFile(path) || name.find("-phone.") != std::string::npos) {
            continue;
        } else if (out.languageModel.empty() &&
                   (endsWith(name, ".lm.bin") || endsWith(name, ".lm") || endsWith(name, ".lm.dmp"))) {
            out.languageModel = path;
        } else if (out.dictionary.empty() && (endsWith(name, ".dict") || endsWith(name, ".dic"))) {
            out.dictionary = path;
        }
    }
    // The first missing part, checked in the order acoustic, language model, dictionary, names the
    // error.
    if (out.acoustic.empty())
        error = "no acoustic model (a subfolder with mdef) in " + folder;
    else if (out.languageModel.empty())
        error = "no language model (*.lm.bin, *.lm, *.lm.dmp) in " + folder;
    else if (out.dictionary.empty())
        error = "no dictionary (*.dict, *.dic) in " + folder;
    else
        return true;
    return false;
}

}  // namespace vox
