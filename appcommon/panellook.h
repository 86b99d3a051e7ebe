// How the two floating panels (symbols, handwriting) look on any desktop.
#pragma once

class QWidget;

// The panels never take the keyboard focus, so Qt paints them with the
// palette's Inactive colours, which DTK makes pale (grey text, faint
// selection). Gives `window` and its children the Active colours in both
// groups; for each top-level window of a panel.
void keepActiveLook(QWidget* window);

// The panels' forms ask for "Noto Sans", a family Debian does not ship under
// that name; its CJK sibling, which the install scripts bring, has every
// character of the symbol tables but a few Latin and dingbat ones, which
// fontconfig's fallback draws. Call once after the application exists.
void usePanelFonts();
