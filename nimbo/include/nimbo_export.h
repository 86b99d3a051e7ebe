// Marks what libnimbo exports; everything else in the library stays hidden.
#pragma once

#if defined(NIMBO_BUILDING_LIBRARY)
#define NIMBO_EXPORT __attribute__((visibility("default")))
#else
#define NIMBO_EXPORT
#endif
