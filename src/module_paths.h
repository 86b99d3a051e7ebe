// Where the module finds what is installed beside it. The installed module uses
// the system folders; the build tree's copy (for the end-to-end test and the
// demo) is compiled with the build tree's folders instead. No path here comes
// from the environment: a library or program path must never be chosen by
// outside input.
#pragma once

namespace modpaths {
// The conversion engine library.
const char* engineLibrary();
// The folder holding "ime/" and "wubi/".
const char* resourceRoot();
// The program that finishes what a stopped login, logout or install left of
// the user files (kestime-userfiles-repair), run at the start when there is such work.
const char* repairProgram();
// The background program run every hour; empty when this build runs none.
const char* backgroundProgram();
// Seconds between the end of one background run and the start of the next.
long backgroundPeriodSeconds();
}  // namespace modpaths
