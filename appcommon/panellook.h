// How the two floating panels (symbols, handwriting) look on any desktop.
#pragma once

// Call once, right after the application object exists:
// - The panels never take the keyboard focus, so Qt paints their windows with
//   the palette's Inactive colours, which DTK makes pale (grey text, faint
//   selection). The application palette gets the Active colours in both
//   groups, now and whenever the desktop's theme changes it.
// - The panels' forms ask for "Noto Sans", a family Debian does not ship
//   under that name; its CJK sibling from the install scripts has every
//   character of the symbol tables but a few Latin and dingbat ones, which
//   DejaVu Sans has.
void usePanelLook();
