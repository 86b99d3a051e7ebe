// The module's state record and the process-wide objects that the fcitx
// callbacks, status toggles, hotkey handlers and the panel dispatcher share.
#pragma once

#include <fcitx/instance.h>

#include <atomic>
#include <map>
#include <string>

#include "orr_engine.h"
#include "orr_session.h"

// One per created input method; the argument of every fcitx callback, status
// toggle and hotkey handler of the module.
struct _FcitxRime {
    FcitxInstance* owner = nullptr;
    OrrSession sess;
};
typedef struct _FcitxRime FcitxRime;

class CIMEHotKeyMgr;
class GrpcWapper;

// The conversion engine; loaded by the start-up thread.
extern Engine& e;
// Set (release) by the start-up thread once loading has finished, read (acquire)
// by fcitx's main thread before it enters the engine.
extern std::atomic<bool> e_ok;
extern CIMEHotKeyMgr* photkeymgr;
extern GrpcWapper grpcWapper;
// Recognition parameters per value of "speech/speech_language".
extern std::map<int, std::string> speech_param;

// fcitx's unique name of this input method.
#define KESTIME_IM_NAME "kestime"
// Message catalogue of the module's texts.
#define KESTIME_DOMAIN "fcitx-kestime"

// What an end of fcitx by a signal writes first, on fcitx's main thread, as
// the destroy callback does otherwise (a signal's end never reaches it): the
// learned words and the settings changes still not on disk.
void writeBeforeASignalEnd();

// The text through the module's message catalogue.
const char* kestimeText(const char* text);

// Logging of typed and committed text: the text itself only when the
// decoding-log setting is on, else its length.
std::string loggableText(const std::string& text);
