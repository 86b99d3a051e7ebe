// Synthetic key and pointer input through the XTest extension, for the panels
// that cannot send keys to the focused application themselves. Every composite
// operation opens its own display connection and closes it again, so calls keep
// no state and do not interfere across threads.
#pragma once

typedef struct _XDisplay Display;

class X11Fakeinput {
public:
    // Keysyms the handwriting commands send.
    static constexpr int kLeft = 0xFF51;
    static constexpr int kUp = 0xFF52;
    static constexpr int kRight = 0xFF53;
    static constexpr int kDown = 0xFF54;
    static constexpr int kSpace = 0x20;
    static constexpr int kReturn = 0xFF0D;
    static constexpr int kBackSpace = 0xFF08;

    X11Fakeinput() {}
    ~X11Fakeinput() {}

    // The display named by the environment, or null ("open display failed" on stdout).
    static Display* dspopen();
    static void dspclose(Display* display);
    // 0; -1 when the display is null or the keysym has no key code (nothing sent).
    static int presskey(Display* display, int keysym);
    static int releasekey(Display* display, int keysym);
    // Pointer operations; they need an open display. 0, or -1 when XTest refuses.
    static int move(Display* display, int x, int y);
    static int buttonpress(Display* display, int button);
    static int buttonrelease(Display* display, int button);

    // Composite operations: the result is that of the last release, -1 without a display.
    static int Sendkey(int keysym);
    // `count` BackSpace presses and releases, no modifier; 0 when count <= 0.
    static int SendCtrlBackSpace(int count);
    static int SendCtrlV();
    static int SendCtrlZ();
    static int SendShiftInsert();

private:
    // Press modifier, press key, release key, release modifier.
    static int sendChord(int modifier, int keysym);
};
