// The library's own log "nimbo.log" in ~/.cache/tavrin/ime, apart from the log of
// the program that loaded the library.
#pragma once

// Opens the log; a "logger" section in "nimbo.ini" of the same folder overrides the
// defaults. Returns 0; the caller runs it once per process.
int NimbosrlogInit();
