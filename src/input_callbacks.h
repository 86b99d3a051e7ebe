// The fcitx input-method callbacks of the module, run on fcitx's main thread:
// activation, key press and release, candidate list, choice, paging, input
// reset, configuration reload, close and save, and the reset-input hook.
#pragma once

#include <fcitx/candidate.h>
#include <fcitx/ime.h>

#include <string>

struct _FcitxRime;

boolean FcitxRimeInit(void* arg);
INPUT_RETURN_VALUE FcitxRimeDoInput(void* arg, FcitxKeySym sym, unsigned int state);
INPUT_RETURN_VALUE FcitxRimeDoInputReal(void* arg, FcitxKeySym sym, unsigned int state);
INPUT_RETURN_VALUE FcitxRimeDoReleaseInput(void* arg, FcitxKeySym sym, unsigned int state);
INPUT_RETURN_VALUE FcitxRimeGetCandWords(void* arg);
INPUT_RETURN_VALUE FcitxRimeGetCandWord(void* arg, FcitxCandidateWord* word);
boolean FcitxRimePaging(void* arg, boolean prev);
void FcitxRimeReset(void* arg);
void FcitxRimeResetUI(void* arg);
void FcitxRimeReloadConfig(void* arg);
void FcitxRimeOnClose(void* arg, FcitxIMCloseEventType type);
// Writes the learned words not yet on disk.
void FcitxRimeSave(void* arg);
void FcitxRimeUpdateStatus(void* arg);

// The log form of a candidate word.
std::string toString(FcitxCandidateWord& word);

// The state bits that decide whether a key reaches the session: fcitx's simple
// modifiers plus Caps Lock.
unsigned maskedKeyState(unsigned state);
// Ctrl or any of Super, Super2, Hyper, Meta keeps a key from the session.
bool isBlockingModifier(unsigned maskedState);
