// The handwriting-recognition library the module calls for the handwriting
// panel. This build answers every call with GLYR_ERROR_NOT_AVAILABLE until a
// recognizer is wired in; callers log the code and reply with an error.
#pragma once

#include <stdint.h>

#ifdef GLYPHKIT_BUILDING_LIBRARY
#define GLYR_API __attribute__((visibility("default")))
#else
#define GLYR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    GLYR_OK = 0,
    // No recognizer behind this library.
    GLYR_ERROR_NOT_AVAILABLE = -20001
};

// One pen point; (-1, -1) ends a stroke.
typedef struct Glyr_POINT_T {
    int16_t x;
    int16_t y;
} Glyr_POINT_T;

typedef struct Glyr_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} Glyr_RECT;

// The five dictionaries, in memory that stays valid until Glyr_UnLoadFSTMem.
typedef struct GLYR_FST_PARAM {
    const void* p_syllable_table;
    uint64_t n_syllable_table;
    const void* p_symbol_map;
    uint64_t n_symbol_map;
    const void* p_main_dict;
    uint64_t n_main_dict;
    const void* p_nocommon_dict;
    uint64_t n_nocommon_dict;
    const void* p_trad_simple;
    uint64_t n_trad_simple;
} GLYR_FST_PARAM;

GLYR_API int Glyr_Init(const void* model, uint64_t length);
GLYR_API int Glyr_LoadFSTMem(const GLYR_FST_PARAM* param);
GLYR_API int Glyr_SetParam(int id, int value);
GLYR_API int Glyr_SetWritingArea(const Glyr_RECT* rect);
GLYR_API int Glyr_InitRealTimeRecog(void);
GLYR_API int Glyr_ProcessPoints(const Glyr_POINT_T* points, int count);
// `out` is 8 bytes the caller does not read.
GLYR_API int Glyr_UpdateRecogResult(int mode, void* out);
// Fills `buffer` (UCS-2, `size` units) with zero-ended candidates; returns the
// units used, or a negative code.
GLYR_API int Glyr_GetRecogResult(uint16_t* buffer, int size, void* out, int flag);
GLYR_API int Glyr_ExitRealTimeRecog(int flag);
GLYR_API int Glyr_UnLoadFSTMem(void);
GLYR_API int Glyr_Exit(void);

#ifdef __cplusplus
}
#endif
