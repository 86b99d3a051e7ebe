// The result texts handed to the caller: JSON word slots
// {"sn":1,"ls":false,"pgs":"rpl","ws":[{"bg":0,"cw":[{"w":"hello","sc":0}]}]}
// or the plain words.
#pragma once

#include <string>
#include <vector>

namespace vox {

enum class Correction { None, Replace };

struct ResultText {
    // Words of languages written with spaces carry a leading space after the
    // first one, so the caller can join the slots as they are.
    static std::vector<std::string> spaced(const std::vector<std::string>& words,
                                           const std::string& language);
    // "pgs" is written only for Replace ("rpl": the text replaces the pending partial text).
    static std::string json(int sn, bool last, Correction correction, const std::vector<std::string>& words);
    static std::string plain(const std::vector<std::string>& words);
};

}  // namespace vox
