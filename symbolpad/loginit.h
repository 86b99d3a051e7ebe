// The panel's own log "symbolpad.log" in $HOME/.cache/tavrin/ime, with the
// optional "symbolpad.ini" whose `logger` section overrides the defaults.
#pragma once

int logInit();
