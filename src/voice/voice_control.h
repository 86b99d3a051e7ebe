// Starting and stopping dictation from the voice button, the voice hotkey and
// the input reset (fcitx's main thread).
#pragma once

struct _FcitxRime;

void FcitxRimeStartIat(_FcitxRime* rime);
void FcitxRimeStopIat();
