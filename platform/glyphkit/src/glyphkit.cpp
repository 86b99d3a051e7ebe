// Handwriting library without a recognizer: every call reports that
// recognition is not available.
#include "glyphkit/glyphkit.h"

extern "C" {

int Glyr_Init(const void*, uint64_t) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_LoadFSTMem(const GLYR_FST_PARAM*) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_SetParam(int, int) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_SetWritingArea(const Glyr_RECT*) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_InitRealTimeRecog(void) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_ProcessPoints(const Glyr_POINT_T*, int) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_UpdateRecogResult(int, void*) { return GLYR_ERROR_NOT_AVAILABLE; }

int Glyr_GetRecogResult(uint16_t* buffer, int size, void*, int) {
    if (buffer && size > 0) buffer[0] = 0;
    return GLYR_ERROR_NOT_AVAILABLE;
}

int Glyr_ExitRealTimeRecog(int) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_UnLoadFSTMem(void) { return GLYR_ERROR_NOT_AVAILABLE; }
int Glyr_Exit(void) { return GLYR_ERROR_NOT_AVAILABLE; }

}  // extern "C"
