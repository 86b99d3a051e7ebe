// One line per failure on standard error: the library has no log of its own
// and the host program keeps its standard error.
#pragma once

#include <cstdio>

#define VOX_LOG(...)                       \
    do {                                   \
        std::fprintf(stderr, "vox_ime: "); \
        std::fprintf(stderr, __VA_ARGS__); \
        std::fprintf(stderr, "\n");        \
    } while (0)
