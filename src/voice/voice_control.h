// Starting and stopping dictation from the voice button, the voice hotkey and
// the input reset (fcitx's main thread), and the session's result callback.
#pragma once

#include <string>

#include "record.h"
#include "thread_mutex.h"

struct _FcitxRime;

// 0: a session runs (also when one already did); -1: refused by the day's
// allowance or the microphone failed; otherwise the session-begin result.
int FcitxRimeStartIat(void* arg);
// Stops a running dictation. Always 0.
int FcitxRimeStopIat();
// The module record is going away: stop dictation and drop its queued work.
void FcitxRimeVoiceForget(_FcitxRime* rime);

void RecordAudioCBImpl(const char* data, int len, void* user_data);
void IatWapperCBImpl(const char* type, const char* ans, bool finish, void* user_data);

// Fills the language part of the session parameters for the ten values of the
// speech-language setting.
void fillSpeechParams();
// The session parameter text for a value of the speech-language setting.
std::string composeIatParams(int language);
// Has the speech objects load the model of the speech-language setting on
// their own thread, so that a dictation's session begin costs no load. Call
// after the settings were (re)loaded; the same language again costs nothing.
void prepareDictation();

extern Record record;
extern thread_mutex isIatMutex;
