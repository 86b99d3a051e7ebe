#!/usr/bin/python3
"""End-to-end test of the graphical programs' test support: gui_probe runs in
the private headless fcitx session, its window is found by pid, clicked and
dragged with xdotool while an xev window keeps the keyboard focus, and the
screen is saved into the build tree; once every client has left, the display
takes the next one as it was. Prints "N passed, N failed".

    /usr/bin/python3 gui_probe_session_test.py --devtree <build>/fcitx-devtree --probe <build>/.../gui_probe
        --out-dir <build>/tests/e2e [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402

CAPTION = "提交"
ROOT_MARK = "KESTIME_MARK"
PROBE_SIZE = (360, 220)
READY = re.compile(r"ready home=(\S+) button=(\d+),(\d+),(\d+),(\d+) pad=(\d+),(\d+),(\d+),(\d+)")

TESTS = st.Cases()
case = TESTS.case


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
    st.check_focus_kept(keys)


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
    st.check_chinese_font()
    path = session.screenshot(os.path.join(ARGS.out_dir, "gui_probe_session.png"))
    with open(path, "rb") as f:
        head = f.read(8)
    check_eq(head, b"\x89PNG\r\n\x1a\n", "PNG signature")
    check_eq(st.image_size(path), "1280x1024", "screenshot size")
    window_path = session.screenshot(os.path.join(ARGS.out_dir, "gui_probe_window.png"), probe.window)
    check_eq(st.image_size(window_path), "%dx%d" % PROBE_SIZE, "window screenshot size")


def display_keeps_its_state_when_its_last_client_leaves(session):
    """A program started as the last one ends (here the one that set a root
    window property) reaches the display and finds it as it was."""
    session.end_fcitx()
    for program in session.programs:
        program.stop()
    xprop = ["xprop", "-root"]
    subprocess.run(xprop + ["-f", ROOT_MARK, "8s", "-set", ROOT_MARK, "kept"], env=session._env(), check=True)
    found = subprocess.run(xprop + [ROOT_MARK], env=session._env(), stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    check_eq((found.returncode, found.stdout.strip()), (0, '%s(STRING) = "kept"' % ROOT_MARK), "the next client")


def run(session):
    keys = session.key_recorder()
    probe = Probe(session, ARGS.probe)
    tally = st.run_cases(TESTS, lambda fn: fn(session, probe, keys))
    if tally.failed:
        print("--- gui_probe output ---\n" + probe.program.output())
        st.print_tail("xev output (tail)", keys.output(), 30)
    failed = tally.failed + st.program_exited(probe.program, "gui_probe")
    last = st.run_cases([display_keeps_its_state_when_its_last_client_leaves], lambda fn: fn(session))
    return tally.passed + last.passed, failed + last.failed


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--probe", required=True, help="the gui_probe program")
    ARGS = parser.parse_args()
    return st.run_gui_session(ARGS, run)


if __name__ == "__main__":
    sys.exit(main())
