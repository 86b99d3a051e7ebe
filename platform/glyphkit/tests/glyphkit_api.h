// The library's entry points bound with dlopen/dlsym, and pen strokes built
// from straight segments.
#pragma once

#include <string>
#include <vector>

#include "glyphkit/glyphkit.h"

namespace glyrtest {

struct Api {
    void* handle = nullptr;
    decltype(&Glyr_Init) init = nullptr;
    decltype(&Glyr_LoadFSTMem) loadFst = nullptr;
    decltype(&Glyr_SetParam) setParam = nullptr;
    decltype(&Glyr_SetWritingArea) setArea = nullptr;
    decltype(&Glyr_InitRealTimeRecog) start = nullptr;
    decltype(&Glyr_ProcessPoints) process = nullptr;
    decltype(&Glyr_UpdateRecogResult) update = nullptr;
    decltype(&Glyr_GetRecogResult) results = nullptr;
    decltype(&Glyr_ExitRealTimeRecog) stop = nullptr;
    decltype(&Glyr_UnLoadFSTMem) unloadFst = nullptr;
    decltype(&Glyr_Exit) exit = nullptr;
};

// false (with a message in `error`) when the library or a name is missing.
bool bind(const char* path, Api& api, std::string& error);

struct Segment {
    int x0, y0, x1, y1;
};
// A stroke is one or more joined segments; each stroke ends with (-1, -1).
typedef std::vector<Segment> StrokeSpec;
// Points every `step` units along each stroke, scaled by `scale` and moved by
// (dx, dy).
std::vector<Glyr_POINT_T> ink(const std::vector<StrokeSpec>& strokes, double scale = 1.0, int dx = 0,
                              int dy = 0, int step = 50);

// The candidates of a result buffer, as UTF-8.
std::vector<std::string> candidates(const uint16_t* buffer, int units);

}  // namespace glyrtest
