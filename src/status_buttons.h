// The module's five buttons in fcitx's status area. Every toggle except the
// voice button flips one setting of "inputmethod.ini" through KestimeCfg (which
// rewrites the file), so the graphical programs see the change.
#pragma once

#include <fcitx/instance.h>

struct _FcitxRime;

// Registers the five buttons, all invisible until the reset-input hook shows them.
void registerStatusButtons(_FcitxRime* rime);
void setStatusButtonsVisible(FcitxInstance* instance, bool visible);

// Texts from the settings held in memory.
void refreshEnzhButton(FcitxInstance* instance);
void refreshWuPinButton(FcitxInstance* instance);
void refreshShuangpinButton(FcitxInstance* instance);
void refreshStatusBarButton(FcitxInstance* instance);
// The four setting buttons together (input reset).
void refreshSettingButtons(FcitxInstance* instance);

void FcitxRimeToggleEnzh(void* arg);
void FcitxRimeToggleWuPin(void* arg);
void FcitxRimeToggleshuangpin(void* arg);
void FcitxRimeToggleStatusBarDisplay(void* arg);
void FcitxRimeToggleVoice(void* arg);

const char* FcitxRimeGetEnzhIcon(void* arg);
const char* FcitxRimeGetWuPinIcon(void* arg);
const char* FcitxRimeGetshuangpinIcon(void* arg);
const char* FcitxRimeGetStatusBarDisplayIcon(void* arg);
const char* FcitxRimeGetVoiceIcon(void* arg);
