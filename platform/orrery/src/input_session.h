// One input instance: the typed keys, the words chosen so far from the front
// of them, and the candidate list for the rest.
//
// Positions given with KP_EDIT count in the caller's view of the input, in
// which each chosen word stands as its internal code: position = units of
// the chosen words' codes + keys typed after them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "candidate.h"
#include "orrery/orr_sdk.h"
#include "pinyin_candidates.h"
#include "session_params.h"

namespace orrery {

class CodeTable;
class ResourceSet;

class InputSession {
public:
    InputSession(const ResourceSet& res, const CodeTable* wubi, const SessionParams& params);
    // Starts empty like the above, on the candidate buffers and look-up cache
    // of a session that has ended: the same results, without growing them again.
    InputSession(const ResourceSet& res, const CodeTable* wubi, const SessionParams& params,
                 InputSession&& ended);

    int setParam(const std::string& key, const std::string& value);
    int getParam(const std::string& key, std::string& value) const { return params_.get(key, value); }
    int control(const ControlParam& param, int32_t* status);
    int processKeys(const KeyParam& param, int32_t* status);
    int getResult(GetRltParWord& param);
    int associate(const WordAssociateParam& param);

    const std::string& input() const { return raw_; }

private:
    struct Choice {
        Candidate word;
        int codeUnits = 0;  // units of its code the caller saw (at most 63)
    };

    void clearInput();
    int covered() const;
    int codeUnits() const;
    std::string openInput() const { return raw_.substr(covered()); }
    // The key as stored (lower-case letter, apostrophe or stroke digit), or 0.
    char normalizeKey(uint16_t label) const;
    int appendKeys(const KeyParam& param);
    int editAt(const KeyParam& param);
    int erase(int rawPos);
    int chooseWord(int index);
    void refresh();
    std::vector<Candidate> buildCandidates() const;
    bool buildPinyin();
    int candidateCount() const;
    Candidate candidateAt(int index) const;
    void fillResult(const Candidate& c, ResultWord& out) const;
    void inputChanged();

    const ResourceSet& res_;
    const CodeTable* wubi_;
    SessionParams params_;
    std::string raw_;
    std::vector<Choice> choices_;
    bool undoArmed_ = false;
    int reservedIndex_ = -1;
    std::u16string context_;
    bool expandUncommon_ = false;
    bool singleCharOnly_ = false;
    bool association_ = false;
    std::vector<Candidate> candidates_;
    PinyinCandidates pinyin_;  // the list while a pinyin method is typed
    bool lazy_ = false;
    uint64_t builtGeneration_ = 0;
    bool stale_ = true;
};

}  // namespace orrery
