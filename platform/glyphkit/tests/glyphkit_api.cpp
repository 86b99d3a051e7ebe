/*
 * Test helpers that open the library with dlopen and look up each entry point. They also expand
 * straight segments into the point lists the library takes, and turn a result buffer back into
 * UTF-8 strings. bind keeps going after a missing name, so one message lists every name that is
 * missing.
 */
#include "glyphkit_api.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace glyrtest {

template <typename F>
static bool sym(void* h, const char* name, F& out, std::string& error) {
    out = reinterpret_cast<F>(dlsym(h, name));
    if (!out) error += std::string("missing ") + name + "; ";
    return out != nullptr;
}

bool bind(const char* path, Api& api, std::string& error) {
    api.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!api.handle) {
        error = dlerror();
        return false;
    }
    // &= rather than && so every lookup runs, and is reported, even after one has failed.
    bool ok = true;
    ok &= sym(api.handle, "Glyr_Init", api.init, error);
    ok &= sym(api.handle, "Glyr_LoadFSTMem", api.loadFst, error);
    ok &= sym(api.handle, "Glyr_SetParam", api.setParam, error);
    ok &= sym(api.handle, "Glyr_SetWritingArea", api.setArea, error);
    ok &= sym(api.handle, "Glyr_InitRealTimeRecog", api.start, error);
    ok &= sym(api.handle, "Glyr_ProcessPoints", api.process, error);
    ok &= sym(api.handle, "Glyr_UpdateRecogResult", api.update, error);
    ok &= sym(api.handle, "Glyr_GetRecogResult", api.results, error);
    ok &= sym(api.handle, "Glyr_ExitRealTimeRecog", api.stop, error);
    ok &= sym(api.handle, "Glyr_UnLoadFSTMem", api.unloadFst, error);
    ok &= sym(api.handle, "Glyr_Exit", api.exit, error);
    return ok;
}

std::vector<Glyr_POINT_T> ink(const std::vector<StrokeSpec>& strokes, double scale, int dx, int dy,
                              int step) {
    std::vector<Glyr_POINT_T> out;
    auto put = [&](double x, double y) {
        out.push_back({static_cast<int16_t>(x * scale + dx), static_cast<int16_t>(y * scale + dy)});
    };
    for (const StrokeSpec& s : strokes) {
        for (const Segment& g : s) {
            // Points are spaced along the longer axis. A segment from (100, 500) to (900, 500)
            // with step 50 has len 800 and n 16, giving 17 points, both ends included.
            const int len = std::max(std::abs(g.x1 - g.x0), std::abs(g.y1 - g.y0));
            const int n = std::max(1, len / step);
            for (int i = 0; i <= n; ++i)
                put(g.x0 + (g.x1 - g.x0) * i / double(n), g.y0 + (g.y1 - g.y0) * i / double(n));
        }
        // The pen-up marker is appended as it is, so scale and offset never move it.
        out.push_back({-1, -1});
    }
    return out;
}

// Encodes one unit as one to three UTF-8 bytes; each unit is taken as a whole character.
static void appendUtf8(std::string& s, uint16_t u) {
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::vector<std::string> candidates(const uint16_t* buffer, int units) {
    std::vector<std::string> out;
    std::string cur;
    for (int i = 0; i < units; ++i) {
        // Each zero ends a candidate. Units after the last zero are dropped, so a candidate counts
        // only when a zero follows it.
        if (buffer[i] == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            appendUtf8(cur, buffer[i]);
        }
    }
    return out;
}

}  // namespace glyrtest
