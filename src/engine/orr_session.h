// The typing state of the input method over one engine instance: decides for
// every key whether it edits the input, turns the page, moves the highlight or
// the cursor, starts a commit or belongs to the application; performs partial
// and complete choices (learning the committed words); renders preedit,
// candidates and commit preview for fcitx (orr_session_context.cpp).
// Used only on fcitx's main thread; pure logic over Engine, no fcitx.
#pragma once

#include <string>
#include <vector>

#include "orr_engine.h"
#include "rime_context.h"

enum ProcessKeyResult {
    ORR_COMMIT_RESULT = 0,      // a commit is due: ask GetCommit
    ORR_DISPLAY_CANDWORDS = 1,  // the key was taken: show the context again
    ORR_TO_PROCESS = 2          // the key goes on to the application
};

// X key symbols as fcitx hands them (FcitxKeySym converts implicitly).
typedef unsigned int OrrKeySym;
enum OrrKey : OrrKeySym {
    ORR_KEY_BACKSPACE = 0xFF08,
    ORR_KEY_RETURN = 0xFF0D,
    ORR_KEY_ESCAPE = 0xFF1B,
    ORR_KEY_LEFT = 0xFF51,
    ORR_KEY_UP = 0xFF52,
    ORR_KEY_RIGHT = 0xFF53,
    ORR_KEY_DOWN = 0xFF54,
    ORR_KEY_PAGE_UP = 0xFF55,
    ORR_KEY_PAGE_DOWN = 0xFF56,
    ORR_KEY_KP_1 = 0xFFB1,
    ORR_KEY_KP_9 = 0xFFB9,
    ORR_KEY_SHIFT_L = 0xFFE1,
    ORR_KEY_SHIFT_R = 0xFFE2,
    ORR_KEY_DELETE = 0xFFFF
};

// One candidate.
struct resultInfo {
    std::string word;
    std::string pinyin;     // the engine's pinyin for the keys the candidate covers
    std::u16string incode;  // the engine's internal code of the word
    int contextType = 0;    // the WordNode context
    int index = 0;          // position in the engine's whole list
};

// The engine's fuzzy-syllable mask for the setting "phonetic/fuzzy_syllables".
int convertFuzzypy(const std::string& setting);
void ToLowerString(std::string& text);

class OrrSession {
public:
    static constexpr int MAX_KEYS_SIZE = 60;

    bool Init(Engine* e);
    void Destroy(Engine* e);
    bool Reset(Engine* e, bool outside);
    void CheckResource(Engine* e);
    ProcessKeyResult ProcessKey(Engine* e, OrrKeySym sym);
    bool GetCommit(Engine* e, OrrKeySym sym, std::string& text);

    // Fills the zeroed record; false when there is nothing to show.
    bool GetContext(rime_context_t* context);
    // The last preedit without separators: the raw input for Shift and Return.
    std::string DisplayWords();
    void FreeContext();

    // Read-only views of the state.
    const std::string& keys() const { return keys_; }
    const std::vector<resultInfo>& sWords() const { return sWords_; }
    int pageNo() const { return pageNo_; }
    int candNum() const { return candNum_; }
    int candIndex() const { return candIndex_; }
    int leftOffset() const { return leftOffset_; }
    const rime_context_t* lastContext() const { return lastContext_; }
    int pageBtnCtl() const { return pageBtnCtl_; }
    const EngineInst* inst() const { return inst_; }
    bool isStroke() const { return isStroke_; }
    const std::string& lastContent() const { return lastContent_; }

private:
    bool ensureInst(Engine* e);
    bool configureInst(Engine* e);
    ProcessKeyResult processLetter(Engine* e, OrrKeySym sym);
    ProcessKeyResult processEditKey(Engine* e, OrrKeySym sym);
    void BtnAToZ(char key);
    void BtnBackSpace();
    void BtnDelete();
    void BtnPageUpOrDown(bool up);
    void BtnUpOrDown(bool up);
    void BtnLeftOrRight(bool left);
    void ResetVariables();
    int editPosition() const;
    int chosenPinyinLength() const;
    static char StrokeLetterToNumber(char c);
    static char StrokeNumberToLetter(char c);

    // Context building (orr_session_context.cpp).
    bool readPage(rime_context_t* context, int count);
    std::string displayCode(const std::string& chosenPinyin) const;
    int cursorPos(const std::string& display, int preeditLength) const;
    void finishPreedit(std::string& preedit, size_t from) const;

    std::string keys_;
    std::vector<resultInfo> sWords_;   // partial choices, covering the input's start
    std::vector<resultInfo> candVec_;  // the page shown last
    int pageNo_ = 0;
    bool isLastPage_ = false;
    int candNum_ = 0;
    int candIndex_ = 0;
    int leftOffset_ = 0;  // input characters between the cursor and the end
    rime_context_t* lastContext_ = nullptr;
    int pageBtnCtl_ = 0;  // 4: ",." 2: "-=" 1: "[]"
    EngineInst* inst_ = nullptr;
    bool isStroke_ = false;
    // The last check of each user file: a failure that repeats is logged once.
    int userdictChecked_ = 0;
    int usercustomChecked_ = 0;
    std::string lastContent_;  // the word committed last, the next instance's preceding text
};
