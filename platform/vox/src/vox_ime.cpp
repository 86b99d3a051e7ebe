// The library's C entry points over VoxService.
#include "vox/vox_ime.h"

#include "vox_service.h"

using vox::VoxService;

extern "C" {

// The first two arguments are ignored; only the parameter text is parsed, for its syntax alone.
int VspLogin(const char*, const char*, const char* params) { return VoxService::instance().login(params); }

int VspLogout(void) { return VoxService::instance().logout(); }

const char* DctrSessionBegin(const char*, const char* params, int* errorCode) {
    return VoxService::instance().begin(params, errorCode);
}

int DctrAudioWrite(const char* sessionID, const void* waveData, unsigned int waveLen, int audioStatus,
                   int* epStatus, int* recogStatus) {
    auto session = VoxService::instance().find(sessionID);
    if (!session) {
        // An unknown id reports the endpoint as after speech and the result as no match, so a
        // caller polling only these statuses stops.
        if (epStatus) *epStatus = VSP_EP_AFTER_SPEECH;
        if (recogStatus) *recogStatus = VSP_REC_STATUS_NO_MATCH;
        return VSP_ERROR_INVALID_SESSION;
    }
    return session->write(waveData, waveLen, audioStatus, epStatus, recogStatus);
}

const char* DctrGetResult(const char* sessionID, int* rsltStatus, int, int* errorCode) {
    // Starts as an invalid session, and stays that way when the id matches no open session.
    int error = VSP_ERROR_INVALID_SESSION;
    const char* text = nullptr;
    if (auto session = VoxService::instance().find(sessionID)) text = session->result(rsltStatus, &error);
    // An ending state, so a caller that reads only the status stops too.
    if (error != VSP_SUCCESS && rsltStatus) *rsltStatus = VSP_REC_STATUS_NO_MATCH;
    // The error code is written even when the session call fails, so the caller always sees why
    // text is null.
    if (errorCode) *errorCode = error;
    return text;
}

// The second argument is ignored.
int DctrSessionEnd(const char* sessionID, const char*) { return VoxService::instance().end(sessionID); }

}  // extern "C"
