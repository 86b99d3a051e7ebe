// The speech-recognition library the module streams dictation audio to:
// 16 kHz, 16-bit mono audio in, results out as JSON word slots. Each language
// of the session parameters needs a model folder (see platform/vox/README.md);
// a language without one is refused at session begin.
#pragma once

#ifdef VOX_BUILDING_LIBRARY
#define VOX_API __attribute__((visibility("default")))
#else
#define VOX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VSP_SUCCESS = 0,
    // The recognizer could not be started (out of memory, decoder refused).
    VSP_ERROR_NOT_AVAILABLE = 20001,
    // Called before VspLogin or after VspLogout.
    VSP_ERROR_NOT_LOGGED_IN = 20002,
    // VspLogin while already logged in.
    VSP_ERROR_ALREADY_LOGGED_IN = 20003,
    // Malformed parameter text, null buffer, unknown audio status, unsupported sample rate.
    VSP_ERROR_INVALID_PARAM = 20004,
    // No open session has this id (never begun, or already ended).
    VSP_ERROR_INVALID_SESSION = 20005,
    // No model folder is set for the session's language.
    VSP_ERROR_NO_MODEL = 20006,
    // The language's model folder is missing, incomplete or does not load.
    VSP_ERROR_MODEL_INVALID = 20007,
    // Every session slot is in use.
    VSP_ERROR_TOO_MANY_SESSIONS = 20008,
    // VspLogout while sessions are still open.
    VSP_ERROR_BUSY = 20009
};

// Audio status of DctrAudioWrite. Status 1 marks the last block of the input
// (the module sends it after its trailing silence): the session then ends.
enum { VSP_AUDIO_SAMPLE_FIRST = 1, VSP_AUDIO_SAMPLE_CONTINUE = 2 };

// End-point status of DctrAudioWrite.
enum { VSP_EP_LOOKING_FOR_SPEECH = 0, VSP_EP_IN_SPEECH = 1, VSP_EP_AFTER_SPEECH = 3 };

// Recognition status of DctrGetResult; 5, 7, 1 and 3 end a session.
enum {
    VSP_REC_STATUS_SUCCESS = 0,
    VSP_REC_STATUS_NO_MATCH = 1,
    VSP_REC_STATUS_INCOMPLETE = 2,
    VSP_REC_STATUS_NON_SPEECH_DETECTED = 3,
    VSP_REC_STATUS_SPEECH_DETECTED = 4,
    VSP_REC_STATUS_COMPLETE = 5,
    VSP_REC_STATUS_MAX_CPU_TIME = 6,
    VSP_REC_STATUS_MAX_SPEECH = 7
};

VOX_API int VspLogin(const char* usr, const char* pwd, const char* params);
VOX_API int VspLogout(void);
// Returns the session id, or null with *errorCode set.
VOX_API const char* DctrSessionBegin(const char* grammarList, const char* params, int* errorCode);
// Audio that arrives after the session has ended (end point or last block) is
// accepted and dropped.
VOX_API int DctrAudioWrite(const char* sessionID, const void* waveData, unsigned int waveLen, int audioStatus,
                           int* epStatus, int* recogStatus);
// Returns the newest result text, or null when there is nothing new; the text
// stays valid until the next call for this session or its end. Never waits.
VOX_API const char* DctrGetResult(const char* sessionID, int* rsltStatus, int waitTime, int* errorCode);
VOX_API int DctrSessionEnd(const char* sessionID, const char* hints);

#ifdef __cplusplus
}
#endif
