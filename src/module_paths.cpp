#include "module_paths.h"

#ifndef KESTIME_ENGINE_LIBRARY
#define KESTIME_ENGINE_LIBRARY "/usr/lib/kestime/liborrery.so"
#endif
#ifndef KESTIME_RES_ROOT
#define KESTIME_RES_ROOT "/usr/share/fcitx-kestime/res"
#endif
#ifndef KESTIME_NIMBO_PROGRAM
#define KESTIME_NIMBO_PROGRAM "/usr/bin/kestime-nimbo"
#endif

namespace modpaths {
const char* engineLibrary() { return KESTIME_ENGINE_LIBRARY; }
const char* resourceRoot() { return KESTIME_RES_ROOT; }
const char* backgroundProgram() { return KESTIME_NIMBO_PROGRAM; }
}  // namespace modpaths
