// Shows partial dictation results as preedit and commits final text. Called on
// the speech result thread; everything that touches fcitx is handed to fcitx's
// main thread (MainThreadQueue) and never waits for it, since that thread may be
// waiting for the result thread in a stop.
#pragma once

#include <string>

#include "thread_mutex.h"

struct _FcitxRime;

// What a dictation does in fcitx; called on fcitx's main thread only.
class VoiceUi {
public:
    virtual ~VoiceUi() {}
    virtual void commit(_FcitxRime* rime, const std::string& text) = 0;
    virtual void preedit(_FcitxRime* rime, const std::string& text) = 0;
    virtual void status(_FcitxRime* rime, const std::string& shortText, const std::string& longText) = 0;
};

// The fcitx side: commit string, client preedit, the "kestime-voice" status.
VoiceUi& fcitxVoiceUi();
// Replaces the fcitx side (tests); null restores it.
void setVoiceUi(VoiceUi* ui);

// Hands a status change of the voice button to fcitx's main thread.
void postVoiceStatus(_FcitxRime* rime, const char* shortText, const char* longText);
// Shows `pgs` as the application's preedit (through the main thread).
void FcitxRimeCommitPgs(void* arg, std::string pgs);

// The module record that voice work may reach; work queued for any other
// record (one already destroyed) is dropped on the main thread.
void setVoiceLiveIme(_FcitxRime* rime);

class VoiceCommitMgr {
public:
    void setGlobalIme(_FcitxRime* rime);
    // Handles one result text of the speech library.
    void paserResult(std::string ans);
    void commitStr(std::string text);
    // The idle row of the voice status.
    void resetUiStatus();

    // For tests: the pending partial text.
    std::string pendingText();

private:
    thread_mutex gkestimeMutex_;
    _FcitxRime* gkestime_ = nullptr;
    std::string pgs_;
};

extern VoiceCommitMgr imemgr;
