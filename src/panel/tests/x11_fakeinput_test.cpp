// Synthetic keys through XTest on a private Xvfb: a focused window of the test
// records the key events that each operation makes the server deliver.
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would clash with gtest's names.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "x11_fakeinput.h"

namespace {

// An Xvfb on the first free display number, up until destruction.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(XVFB_PROGRAM, XVFB_PROGRAM, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                  "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        char buf[32] = {0};
        size_t got = 0;
        ssize_t n;
        while (got < sizeof(buf) - 1 && (n = read(fds[0], buf + got, sizeof(buf) - 1 - got)) > 0) {
            got += static_cast<size_t>(n);
            if (buf[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got > 0) display_ = ":" + std::string(buf, buf[got - 1] == '\n' ? got - 1 : got);
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct KeyEvent {
    bool press;
    unsigned keycode;
    bool operator==(const KeyEvent& o) const { return press == o.press && keycode == o.keycode; }
};

void PrintTo(const KeyEvent& e, std::ostream* os) { *os << (e.press ? "press " : "release ") << e.keycode; }

class X11FakeinputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
        env_ = std::make_unique<testsupport::ScopedEnv>("DISPLAY", xvfb_.display().c_str());
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr);
        win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(dpy_, win_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(dpy_, win_);
        XEvent ev;
        do XNextEvent(dpy_, &ev);
        while (ev.type != MapNotify);
        XSetInputFocus(dpy_, win_, RevertToParent, CurrentTime);
        XSync(dpy_, False);
    }
    void TearDown() override {
        if (dpy_) XCloseDisplay(dpy_);
    }

    // The key events delivered so far. The operations close their connection,
    // which waits until the server has handled every request, so one round
    // trip here brings in every event they caused.
    std::vector<KeyEvent> events() {
        XSync(dpy_, False);
        std::vector<KeyEvent> out;
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            if (ev.type == KeyPress || ev.type == KeyRelease)
                out.push_back({ev.type == KeyPress, ev.xkey.keycode});
        }
        return out;
    }
    unsigned code(int keysym) { return XKeysymToKeycode(dpy_, static_cast<KeySym>(keysym)); }
    KeyEvent press(int keysym) { return {true, code(keysym)}; }
    KeyEvent release(int keysym) { return {false, code(keysym)}; }

    Xvfb xvfb_;
    std::unique_ptr<testsupport::ScopedEnv> env_;
    Display* dpy_ = nullptr;
    Window win_ = 0;
};

constexpr int kControlL = 0xFFE3;
constexpr int kShiftL = 0xFFE1;
constexpr int kInsert = 0xFF63;

TEST_F(X11FakeinputTest, SendkeyPressesAndReleasesEachHandwritingKey) {
    for (int keysym : {X11Fakeinput::kLeft, X11Fakeinput::kUp, X11Fakeinput::kRight, X11Fakeinput::kDown,
                       X11Fakeinput::kSpace, X11Fakeinput::kReturn}) {
        ASSERT_NE(code(keysym), 0u) << keysym;
        EXPECT_EQ(X11Fakeinput::Sendkey(keysym), 0) << keysym;
        EXPECT_EQ(events(), (std::vector<KeyEvent>{press(keysym), release(keysym)})) << keysym;
    }
}

TEST_F(X11FakeinputTest, BackSpaceIsRepeatedWithoutModifier) {
    const int bs = X11Fakeinput::kBackSpace;
    EXPECT_EQ(X11Fakeinput::SendCtrlBackSpace(3), 0);
    EXPECT_EQ(events(), (std::vector<KeyEvent>{press(bs), release(bs), press(bs), release(bs), press(bs),
                                               release(bs)}));
    EXPECT_EQ(X11Fakeinput::SendCtrlBackSpace(0), 0);
    EXPECT_EQ(X11Fakeinput::SendCtrlBackSpace(-2), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(X11FakeinputTest, ChordsWrapTheKeyInTheModifier) {
    struct Chord {
        int (*send)();
        int modifier;
        int key;
    };
    const Chord chords[] = {{X11Fakeinput::SendCtrlV, kControlL, 'v'},
                            {X11Fakeinput::SendCtrlZ, kControlL, 'z'},
                            {X11Fakeinput::SendShiftInsert, kShiftL, kInsert}};
    for (const Chord& c : chords) {
        EXPECT_EQ(c.send(), 0);
        EXPECT_EQ(events(), (std::vector<KeyEvent>{press(c.modifier), press(c.key), release(c.key),
                                                   release(c.modifier)}));
    }
}

TEST_F(X11FakeinputTest, KeysymMissingFromTheKeymapSendsNothing) {
    const int missing = 0x1002A00;  // a Unicode keysym no default keymap carries
    ASSERT_EQ(code(missing), 0u);
    EXPECT_EQ(X11Fakeinput::Sendkey(missing), -1);
    EXPECT_TRUE(events().empty());
}

TEST_F(X11FakeinputTest, LowLevelKeysRefuseANullDisplay) {
    EXPECT_EQ(X11Fakeinput::presskey(nullptr, X11Fakeinput::kLeft), -1);
    EXPECT_EQ(X11Fakeinput::releasekey(nullptr, X11Fakeinput::kLeft), -1);
    X11Fakeinput::dspclose(nullptr);
}

TEST_F(X11FakeinputTest, PointerMovesToThePoint) {
    Display* d = X11Fakeinput::dspopen();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(X11Fakeinput::move(d, 120, 45), 0);
    EXPECT_EQ(X11Fakeinput::buttonpress(d, 1), 0);
    EXPECT_EQ(X11Fakeinput::buttonrelease(d, 1), 0);
    X11Fakeinput::dspclose(d);
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(rx, 120);
    EXPECT_EQ(ry, 45);
}

TEST(X11FakeinputNoDisplay, EveryCompositeFailsAndSaysSo) {
    testsupport::ScopedEnv noDisplay("DISPLAY", nullptr);
    struct Op {
        const char* what;
        int (*send)();
    };
    const Op ops[] = {{"Sendkey", [] { return X11Fakeinput::Sendkey(X11Fakeinput::kLeft); }},
                      {"SendCtrlBackSpace", [] { return X11Fakeinput::SendCtrlBackSpace(1); }},
                      {"SendCtrlV", X11Fakeinput::SendCtrlV},
                      {"SendCtrlZ", X11Fakeinput::SendCtrlZ},
                      {"SendShiftInsert", X11Fakeinput::SendShiftInsert}};
    for (const Op& op : ops) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(op.send(), -1) << op.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "open display failed\n") << op.what;
    }
}

}  // namespace
