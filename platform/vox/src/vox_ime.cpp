// Speech library without a recognizer: every call reports that recognition is
// not available, so the module's voice button and hotkey fail cleanly.
#include "vox/vox_ime.h"

extern "C" {

int VspLogin(const char*, const char*, const char*) { return VSP_ERROR_NOT_AVAILABLE; }

int VspLogout(void) { return VSP_ERROR_NOT_AVAILABLE; }

const char* DctrSessionBegin(const char*, const char*, int* errorCode) {
    if (errorCode) *errorCode = VSP_ERROR_NOT_AVAILABLE;
    return nullptr;
}

int DctrAudioWrite(const char*, const void*, unsigned int, int, int* epStatus, int* recogStatus) {
    if (epStatus) *epStatus = 0;
    if (recogStatus) *recogStatus = VSP_REC_STATUS_NO_MATCH;
    return VSP_ERROR_NOT_AVAILABLE;
}

const char* DctrGetResult(const char*, int* rsltStatus, int, int* errorCode) {
    if (rsltStatus) *rsltStatus = VSP_REC_STATUS_NO_MATCH;
    if (errorCode) *errorCode = VSP_ERROR_NOT_AVAILABLE;
    return nullptr;
}

int DctrSessionEnd(const char*, const char*) { return VSP_ERROR_NOT_AVAILABLE; }

}  // extern "C"
