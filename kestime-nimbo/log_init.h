// The background program's own log "kestime-nimbo.log" in $HOME/.cache/tavrin/ime,
// beside the library's "nimbo.log".
#pragma once

// Prints the two paths, opens the log (a "logger" section in "kestime-nimbo.ini" of
// the same folder overrides the defaults) and logs where it went.
void logInit();
