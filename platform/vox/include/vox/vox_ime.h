// The speech-recognition library the module streams dictation audio to.
// This build answers every call with VSP_ERROR_NOT_AVAILABLE until a
// recognizer is wired in; callers log the code and carry on without voice.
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
    // No recognizer behind this library: nothing can be logged in or recognised.
    VSP_ERROR_NOT_AVAILABLE = 20001
};

// Audio status of DctrAudioWrite.
enum {
    VSP_AUDIO_SAMPLE_FIRST = 1,
    VSP_AUDIO_SAMPLE_CONTINUE = 2
};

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
VOX_API int DctrAudioWrite(const char* sessionID, const void* waveData, unsigned int waveLen, int audioStatus,
                           int* epStatus, int* recogStatus);
// Returns the newest result text, or null when there is nothing new.
VOX_API const char* DctrGetResult(const char* sessionID, int* rsltStatus, int waitTime, int* errorCode);
VOX_API int DctrSessionEnd(const char* sessionID, const char* hints);

#ifdef __cplusplus
}
#endif
