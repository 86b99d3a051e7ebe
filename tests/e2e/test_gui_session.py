#!/usr/bin/python3
"""End-to-end test of the graphical programs' test support: gui_probe runs in
the private headless fcitx session, its window is found by pid, clicked and
dragged with xdotool while an xev window keeps the keyboard focus, and the
screen is saved into the build tree. Prints "N passed, N failed".

    /usr/bin/python3 test_gui_session.py --devtree <build>/fcitx-devtree --probe <build>/.../gui_probe
        --out-dir <build>/tests/e2e [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import argparse
import os
import re
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kestime_fcitx as kf  # noqa: E402

CAPTION = "提交"
PROBE_SIZE = (360, 220)
READY = re.compile(r"ready home=(\S+) button=(\d+),(\d+),(\d+),(\d+) pad=(\d+),(\d+),(\d+),(\d+)")

TESTS = []


def case(fn):
    TESTS.append(fn)
    return fn


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_eq(actual, expected, what):
    if actual != expected:
        raise Failure("%s: expected %r, got %r" % (what, expected, actual))


class Probe:
    """The running gui_probe, its window and what it said when ready."""

    def __init__(self, session, path):
        self.program = session.launch([path])
        ready = self.program.wait_for_output(READY)
        self.home = ready.group(1)
        self.button = tuple(int(v) for v in ready.group(2, 3, 4, 5))
        self.pad = tuple(int(v) for v in ready.group(6, 7, 8, 9))
        self.window = self.program.window()


# ---------------------------------------------------------------------------
@case
def screen_has_the_gui_size(session, probe, keys):
    check_eq(session.xdotool("getdisplaygeometry").split(), ["1280", "1024"], "screen size")


@case
def window_is_found_by_pid(session, probe, keys):
    check(probe.window in session.windows_of(probe.program.pid), "window not among the pid's windows")
    x, y, w, h = session.window_geometry(probe.window)
    check_eq((w, h), PROBE_SIZE, "window size")
    check_eq((x, y), (100, 100), "window position")


@case
def password_database_home_is_the_session_home(session, probe, keys):
    check_eq(probe.home, session.home, "getpwuid home of the program")
    # The crash hook made its dump folder there too.
    check(os.path.isdir(session.path(".cache", "tavrin", "dump", "gui_probe")), "no dump folder in the session HOME")


@case
def key_recorder_holds_the_focus(session, probe, keys):
    check(keys.has_focus(), "the xev window does not have the focus")


@case
def click_reaches_the_button_and_the_focus_stays(session, probe, keys):
    bx, by, bw, bh = probe.button
    session.click(probe.window, bx + bw // 2, by + bh // 2)
    probe.program.wait_for_output("clicked " + CAPTION)
    with open(session.path("gui_probe-clicks.txt"), encoding="utf-8") as f:
        check_eq(f.read(), CAPTION + "\n", "clicks file in the session HOME")
    check(keys.has_focus(), "the click took the focus from the xev window")
    check_eq(keys.focus_losses(), 0, "focus losses of the xev window")


@case
def key_after_the_click_reaches_the_focused_window(session, probe, keys):
    session.key("k")
    keys.wait_for_key("k")
    check_eq(keys.keys()[-1:], ["k"], "last key recorded")


@case
def drag_is_reported_in_window_coordinates(session, probe, keys):
    px, py, pw, ph = probe.pad
    start = (px + 20, py + 20)
    end = (px + pw - 30, py + ph - 15)
    session.drag(probe.window, start[0], start[1], end[0], end[1])
    probe.program.wait_for_output("dragged %d,%d -> %d,%d" % (start + end))
    check(keys.has_focus(), "the drag took the focus from the xev window")


@case
def second_start_in_the_session_says_already_running(session, probe, keys):
    # Leaks are the offscreen tests' business; the X11 plugin keeps its own to the end.
    code, output = session.run_program([ARGS.probe], env={"ASAN_OPTIONS": "detect_leaks=0"})
    check_eq(code, 0, "exit code of the second start")
    check("gui_probe is already running!" in output, "second start printed: %r" % output)
    check(probe.program.running(), "the first instance ended")


@case
def screenshot_is_a_png_with_the_caption_font(session, probe, keys):
    fonts = subprocess.run(["fc-list", ":lang=zh", "family"], stdout=subprocess.PIPE).stdout.decode()
    check(fonts.strip() != "", "no Chinese font installed (run scripts/install-deps.sh)")
    path = session.screenshot(os.path.join(ARGS.out_dir, "gui_probe_session.png"))
    with open(path, "rb") as f:
        head = f.read(8)
    check_eq(head, b"\x89PNG\r\n\x1a\n", "PNG signature")
    size = subprocess.run(["identify", "-format", "%wx%h", path], stdout=subprocess.PIPE).stdout.decode()
    check_eq(size, "1280x1024", "screenshot size")
    window_path = session.screenshot(os.path.join(ARGS.out_dir, "gui_probe_window.png"), probe.window)
    size = subprocess.run(["identify", "-format", "%wx%h", window_path], stdout=subprocess.PIPE).stdout.decode()
    check_eq(size, "%dx%d" % PROBE_SIZE, "window screenshot size")


def run(session):
    passed = failed = 0
    keys = session.key_recorder()
    probe = Probe(session, ARGS.probe)
    for fn in TESTS:
        try:
            fn(session, probe, keys)
            print("PASS %s" % fn.__name__)
            passed += 1
        except Exception as exc:  # a failed check or a session error
            print("FAIL %s: %s" % (fn.__name__, exc))
            if not isinstance(exc, Failure):
                traceback.print_exc()
            failed += 1
    if failed:
        print("--- gui_probe output ---\n" + probe.program.output())
        print("--- xev output (tail) ---\n" + "\n".join(keys.output().splitlines()[-30:]))
    if not probe.program.running():
        print("FAIL gui_probe exited with %s" % probe.program.proc.returncode)
        failed += 1
    return passed, failed


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--probe", required=True, help="the gui_probe program")
    parser.add_argument("--out-dir", required=True, help="folder of the screenshots (in the build tree)")
    parser.add_argument("--preload", default="", help="sanitizer runtimes, preloaded first")
    parser.add_argument("--nss-wrapper", default=None, help="libnss_wrapper.so")
    parser.add_argument("--keep-home", action="store_true")
    ARGS = parser.parse_args()
    env = {}
    if ARGS.preload:
        env = {"LD_PRELOAD": ARGS.preload, "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    try:
        with kf.FcitxSession(ARGS.devtree, env=env, keep_home=ARGS.keep_home, screen_size=kf.GUI_SCREEN_SIZE,
                             sanitizer_preload=ARGS.preload, nss_wrapper=ARGS.nss_wrapper) as session:
            passed, failed = run(session)
    except Exception as exc:  # the session, the xev window or the probe did not start
        print("FAIL session: %s" % exc)
        traceback.print_exc()
        passed, failed = 0, 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
