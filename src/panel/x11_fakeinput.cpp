#include "x11_fakeinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

namespace {

constexpr int kControlL = 0xFFE3;
constexpr int kShiftL = 0xFFE1;
constexpr int kInsert = 0xFF63;
constexpr int kLetterV = 0x76;
constexpr int kLetterZ = 0x7A;

int sendKeyEvent(Display* display, int keysym, Bool press) {
    if (!display) return -1;
    const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    if (code == 0) return -1;
    XTestFakeKeyEvent(display, code, press, CurrentTime);
    XFlush(display);
    return 0;
}

}  // namespace

Display* X11Fakeinput::dspopen() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        printf("open display failed\n");
        fflush(stdout);
    }
    return display;
}

void X11Fakeinput::dspclose(Display* display) {
    if (display) XCloseDisplay(display);
}

int X11Fakeinput::presskey(Display* display, int keysym) { return sendKeyEvent(display, keysym, True); }

int X11Fakeinput::releasekey(Display* display, int keysym) { return sendKeyEvent(display, keysym, False); }

int X11Fakeinput::move(Display* display, int x, int y) {
    if (!XTestFakeMotionEvent(display, -1, x, y, CurrentTime)) {
        printf("Cannot move!\n");
        return -1;
    }
    return 0;
}

int X11Fakeinput::buttonpress(Display* display, int button) {
    if (!XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime)) {
        printf("press failed\n");
        return -1;
    }
    return 0;
}

int X11Fakeinput::buttonrelease(Display* display, int button) {
    if (!XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime)) {
        printf("release failed\n");
        return -1;
    }
    return 0;
}

int X11Fakeinput::Sendkey(int keysym) {
    Display* display = dspopen();
    if (!display) return -1;
    presskey(display, keysym);
    const int rc = releasekey(display, keysym);
    dspclose(display);
    return rc;
}

int X11Fakeinput::SendCtrlBackSpace(int count) {
    Display* display = dspopen();
    if (!display) return -1;
    int rc = 0;
    for (int i = 0; i < count; ++i) {
        presskey(display, kBackSpace);
        rc = releasekey(display, kBackSpace);
    }
    dspclose(display);
    return rc;
}

int X11Fakeinput::sendChord(int modifier, int keysym) {
    Display* display = dspopen();
    if (!display) return -1;
    presskey(display, modifier);
    presskey(display, keysym);
    releasekey(display, keysym);
    const int rc = releasekey(display, modifier);
    dspclose(display);
    return rc;
}

int X11Fakeinput::SendCtrlV() { return sendChord(kControlL, kLetterV); }

int X11Fakeinput::SendCtrlZ() { return sendChord(kControlL, kLetterZ); }

int X11Fakeinput::SendShiftInsert() { return sendChord(kShiftL, kInsert); }
