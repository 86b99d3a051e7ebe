// One input instance of the conversion engine: the typed keys, their
// candidates and the choices made on them. Created only by
// Engine::NewEngineInst and freed only by Engine::DeleteEngineInst; used by
// one thread.
#pragma once

#include <string>

#include "orrery/orr_sdk.h"

class EngineInst {
public:
    // A control without a word (start, stop, choose, expand, reserve...).
    int Control(ControlType type, int position);
    // CTRL_SET_CONTENT with the text before the input (at most 63 units).
    int Control(const std::string& text);
    int Control(const std::u16string& units);
    // One key: appended (KP_KEY) or edited in at a position (KP_EDIT).
    int ProcessKey(int key, KeyParamType type, int position);
    // On success `count` is the number of candidates; otherwise it is left alone.
    int GetAllCount(int& count);
    // On success the candidate's word, its pinyin, its internal code and node.
    int GetResult(int index, std::string& word, std::string& pinyin, std::u16string& code, WordNode& node);
    // The instance's candidates become the words offered to follow `word`.
    int WordAssociation(const std::string& word);

    OrrInstHandle* pInst = nullptr;

private:
    int control(ControlParam& param);
};
