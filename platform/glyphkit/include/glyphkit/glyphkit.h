// The handwriting-recognition library the module calls for the handwriting
// panel. It recognises Chinese characters from pen strokes (a single character,
// or a line of characters split at the gaps between them) and hands back a
// list of candidates in UCS-2.
//
// Call order: Glyr_Init (the model), Glyr_LoadFSTMem (the dictionaries),
// Glyr_SetParam, then for each recognition Glyr_InitRealTimeRecog,
// Glyr_SetWritingArea, Glyr_ProcessPoints, Glyr_UpdateRecogResult,
// Glyr_GetRecogResult, Glyr_ExitRealTimeRecog; at the end Glyr_UnLoadFSTMem and
// Glyr_Exit. Every entry point may be called from any thread; calls are
// serialised inside the library.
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
    // No recognizer behind this library (kept for callers that test for it).
    GLYR_ERROR_NOT_AVAILABLE = -20001,
    // A null pointer, a length or count out of range, an unknown parameter.
    GLYR_ERROR_INVALID_ARG = -20002,
    // Glyr_Init has not succeeded (or Glyr_Exit has run).
    GLYR_ERROR_NOT_INITIALIZED = -20003,
    // The model bytes are not a recognition model.
    GLYR_ERROR_BAD_MODEL = -20004,
    // No recognition session is open.
    GLYR_ERROR_NO_SESSION = -20005,
    // Glyr_UnLoadFSTMem without loaded dictionaries.
    GLYR_ERROR_NOT_LOADED = -20006
};

// Parameter identifiers of Glyr_SetParam.
enum {
    GLYR_PARAM_FLAGS = 0,      // recognition options; stored
    GLYR_PARAM_MODE = 1,       // stored
    GLYR_PARAM_MANNER = 2,     // 4096 one character, 8193 a line of characters
    GLYR_PARAM_RESERVED = 3,   // stored
    GLYR_PARAM_OUTPUT = 4,     // stored
    GLYR_PARAM_CANDIDATES = 5  // candidates per request, 1..GLYR_MAX_CANDIDATES (default 10)
};

enum { GLYR_MANNER_CHAR = 4096, GLYR_MANNER_LINE = 8193, GLYR_MAX_CANDIDATES = 64 };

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

// `model` must stay valid until Glyr_Exit (the recognizer reads it in place).
// A second call replaces the model and ends any open session.
GLYR_API int Glyr_Init(const void* model, uint64_t length);
GLYR_API int Glyr_LoadFSTMem(const GLYR_FST_PARAM* param);
GLYR_API int Glyr_SetParam(int id, int value);
// The area the following points were written in; right >= left, bottom >= top,
// all within 16 bits as the points are.
GLYR_API int Glyr_SetWritingArea(const Glyr_RECT* rect);
// Opens a session with no strokes (an open one is started afresh).
GLYR_API int Glyr_InitRealTimeRecog(void);
// Appends points to the session; count >= 1.
GLYR_API int Glyr_ProcessPoints(const Glyr_POINT_T* points, int count);
// Recognises the session's strokes. `out` (8 bytes, may be null) is zeroed.
GLYR_API int Glyr_UpdateRecogResult(int mode, void* out);
// Fills `buffer` (UCS-2, `size` units) with zero-ended candidates, best first,
// as many whole ones as fit; returns the units used, or a negative code.
GLYR_API int Glyr_GetRecogResult(uint16_t* buffer, int size, void* out, int flag);
GLYR_API int Glyr_ExitRealTimeRecog(int flag);
GLYR_API int Glyr_UnLoadFSTMem(void);
GLYR_API int Glyr_Exit(void);

#ifdef __cplusplus
}
#endif
