/*
 * Checks the key-state helpers and the log form of a candidate word. maskedKeyState strips bits
 * such as NumLock before isBlockingModifier decides which modifier combinations block the key.
 * toString has to print a word whose texts were never set.
 */
#include <gtest/gtest.h>

#include "input_callbacks.h"

namespace {

TEST(InputKeysTest, OnlyCtrlAndSuperLikeModifiersKeepKeysFromTheSession) {
    const struct {
        unsigned state;
        bool blocked;
    } cases[] = {
        {0, false},
        {FcitxKeyState_Shift, false},
        {FcitxKeyState_CapsLock, false},
        {FcitxKeyState_Alt, false},
        {FcitxKeyState_Shift | FcitxKeyState_Alt | FcitxKeyState_CapsLock, false},
        {FcitxKeyState_Ctrl, true},
        {FcitxKeyState_Super, true},
        {FcitxKeyState_Super2, true},
        {FcitxKeyState_Hyper, true},
        {FcitxKeyState_Meta, true},
        {FcitxKeyState_NumLock, false},  // masked away
        {FcitxKeyState_NumLock | FcitxKeyState_Ctrl, true},
    };
    // The state is masked before the check, so NumLock alone counts as no modifier while NumLock
    // plus Ctrl still blocks. The raw state is printed to name a failing case.
    for (const auto& c : cases) EXPECT_EQ(c.blocked, isBlockingModifier(maskedKeyState(c.state))) << c.state;
}

TEST(InputKeysTest, MaskKeepsSimpleModifiersAndCapsLock) {
    EXPECT_EQ(static_cast<unsigned>(FcitxKeyState_Shift | FcitxKeyState_CapsLock),
              maskedKeyState(FcitxKeyState_Shift | FcitxKeyState_CapsLock | FcitxKeyState_NumLock));
    EXPECT_EQ(0u, maskedKeyState(FcitxKeyState_NumLock));
}

TEST(InputKeysTest, CandidateLogFormHandlesMissingTexts) {
    // Zero-initialised, so both text pointers are null, and the log form must show them as empty
    // fields.
    FcitxCandidateWord word = {};
    word.wordType = MSG_OTHER;
    word.extraType = MSG_CODE;
    const std::string text = toString(word);
    // A position of 0 means the text begins with these fields. The word types appear as their
    // numeric enum values.
    EXPECT_EQ(0u, text.find("{strWord:, strExtra:, callback:"));
    EXPECT_NE(std::string::npos, text.find("wordType:6, extraType:5"));
}

}  // namespace
