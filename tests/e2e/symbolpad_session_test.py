#!/usr/bin/python3
"""End-to-end test of the symbol panel in the private headless fcitx session
with the build tree's module: a D-Bus client holds fcitx's input focus, an
xev window holds the keyboard focus, symbolpad is clicked with xdotool. The
clicked symbol reaches the client's input context, the close button shows a
picture and stores the recently used row, a restart shows it again. All along
another user listens at the module's port on [::1] and 127.0.0.2, addresses
the panel does not connect to: the panel still talks to the module.
Screenshots of the window, one per tab, stay in the build tree. Prints
"N passed, N failed".

    /usr/bin/python3 symbolpad_session_test.py --devtree <build>/fcitx-devtree --symbolpad <build>/symbolpad/symbolpad
        --out-dir <build>/tests/e2e [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import check, check_eq, wait_for  # noqa: E402

# Window points, from the window's top left corner (the window test writes
# them to <build>/symbolpad/symbolpad-click-targets.txt).
WINDOW_SIZE = (580, 493)
TAB_NUMBERED = (52, 143)   # tab 1, 数字序号
TAB_COUNT = 13
TAB_STEP = 26              # tab i is TAB_STEP * i below tab 0 (52, 117)
SYMBOL_ONE = (168, 125)    # ① on that tab
CLOSE = (554, 19)          # SymbolCancel
CLOSE_RECT = (545, 10, 20, 20)
ROW_PLACE_0 = (32, 74)     # the first place of the recently used row
ROW_PLACE_0_RECT = (19, 59, 28, 32)
ONE = "①"
# Where another user listens at the module's port meanwhile.
FOREIGN_ADDRESSES = ["::1", "127.0.0.2"]
SHOWN = "main | symbolpad window shown"

# The real ImageMagick, for the crops of the row place.
CONVERT = "/usr/bin/convert"

TESTS = st.Cases()
case = TESTS.case


class State:
    """What the steps hand on: the session, the client, the recorder, the panel."""

    def __init__(self, session):
        self.session = session
        self.keys = session.key_recorder()
        self.ic = session.new_context("symbolpad-e2e")
        # The module takes a commit from the panel IPC only while it is the
        # current input method of the focused context: a reset makes it so.
        self.ic.reset()
        self.panel = None
        self.window = None
        self.row_before = None
        self.row_after_click = None

    def start_panel(self):
        env = {}
        if ARGS.preload:
            # Leaks are the offscreen tests' business; the X11 plugin keeps its own to the end.
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        shown = log_line_count(self.session, SHOWN)
        self.panel = self.session.launch([ARGS.symbolpad], env=env)
        self.window = self.panel.window()
        wait_for(lambda: log_line_count(self.session, SHOWN) > shown, "%r in symbolpad.log" % SHOWN, 60)

    def wait_for_commit(self, timeout=15):
        deadline = time.monotonic() + timeout
        while not self.ic.commits and time.monotonic() < deadline:
            self.ic.pump(0.05)
        return self.ic.take_commits()


def log_line_count(session, line):
    try:
        with open(session.path(".cache", "tavrin", "ime", "symbolpad.log"), encoding="utf-8", errors="replace") as f:
            return f.read().count(line)
    except OSError:
        return 0


def crop(png, rect, name):
    """The signature and the spread of the pixels of rect (x, y, w, h) in png."""
    x, y, w, h = rect
    out = os.path.join(ARGS.out_dir, name)
    done = subprocess.run([CONVERT, png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", out],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(done.returncode == 0, "convert: %s" % done.stdout.decode(errors="replace"))
    info = subprocess.run(["identify", "-format", "%# %[fx:standard_deviation]", out], stdout=subprocess.PIPE)
    signature, spread = info.stdout.decode().split()
    return signature, float(spread)


def window_shot(state, name):
    """The window once painted."""
    path = os.path.join(ARGS.out_dir, name)
    check_eq(st.settled_screenshot(state.session, state.window, path), "%dx%d" % WINDOW_SIZE, "size of %s" % name)
    return path


# ---------------------------------------------------------------------------
@case
def client_has_the_module_current(state):
    check_eq(state.session.current_im(), "kestime", "current input method")


@case
def panel_window_is_shown_centred(state):
    state.start_panel()
    x, y, w, h = state.session.window_geometry(state.window)
    check_eq((w, h), WINDOW_SIZE, "window size")
    screen_w, screen_h = kf.GUI_SCREEN_SIZE
    check_eq((x, y), ((screen_w - w) // 2, (screen_h - h) // 2), "window position")
    check(state.keys.has_focus(), "the panel took the focus from the xev window")
    state.row_before = crop(window_shot(state, "symbolpad_start.png"), ROW_PLACE_0_RECT, "symbolpad_row0_start.png")


@case
def click_on_one_commits_it_and_the_focus_stays(state):
    state.session.click(state.window, *TAB_NUMBERED)
    state.session.click(state.window, *SYMBOL_ONE)
    check_eq(state.wait_for_commit(), ONE, "committed to the client's input context")
    st.check_focus_kept(state.keys)


@case
def screenshot_shows_the_symbol_in_the_row(state):
    st.check_chinese_font()
    path = window_shot(state, "symbolpad_window.png")
    state.row_after_click = crop(path, ROW_PLACE_0_RECT, "symbolpad_row0_clicked.png")
    check(state.row_before[1] == 0 or state.row_after_click[0] != state.row_before[0],
          "the first place of the row looks as before the click")
    check(state.row_after_click[1] > state.row_before[1], "no symbol drawn in the first place of the row")


@case
def every_page_is_shot(state):
    """One screenshot per tab (each shows other symbols), back on tab 1 at the end."""
    for i in range(TAB_COUNT):
        state.session.click(state.window, 52, 117 + TAB_STEP * i)
        window_shot(state, "symbolpad_page_%02d.png" % i)
    state.session.click(state.window, *TAB_NUMBERED)


@case
def close_button_is_visible(state):
    """The frameless window's only way to close shows a picture, skin folder or not."""
    path = window_shot(state, "symbolpad_header.png")
    _, spread = crop(path, CLOSE_RECT, "symbolpad_close_button.png")
    check(spread > 0, "the close button is blank")


@case
def close_button_stores_the_row(state):
    state.session.click(state.window, *CLOSE)
    code = state.panel.wait(60)
    check_eq(code, 0, "exit code after the close button")
    path = state.session.path(".config", "tavrin", "usersymbol.bin")
    check(os.path.isfile(path), "no usersymbol.bin in the session HOME")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    check("[usesymbol]" in lines, "no group usesymbol: %r" % lines)
    check("symbols=" + ONE in lines, "stored row: %r" % lines)


@case
def restart_shows_the_symbol_in_the_row(state):
    state.start_panel()
    path = window_shot(state, "symbolpad_restart.png")
    restored = crop(path, ROW_PLACE_0_RECT, "symbolpad_row0_restart.png")
    check_eq(restored[0], state.row_after_click[0], "first place of the row after the restart (pixels)")


@case
def row_place_commits_the_symbol_again(state):
    state.session.click(state.window, *ROW_PLACE_0)
    check_eq(state.wait_for_commit(), ONE, "committed from the recently used row")
    st.check_focus_kept(state.keys)


def run(session):
    session.wait_engine_ready()
    state = State(session)
    with st.ForeignListeners(st.ipc_port(session), FOREIGN_ADDRESSES):
        tally = st.run_cases(TESTS, lambda fn: fn(state))
    if tally.failed:
        if state.panel:
            print("--- symbolpad output ---\n" + state.panel.output())
        st.print_tail("module log (tail)", session.module_log(), 30)
        st.print_tail("xev output (tail)", state.keys.output(), 30)
    return tally.passed, tally.failed + st.fcitx_exited(session)


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--symbolpad", required=True, help="the symbolpad program")
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out_dir, exist_ok=True)
    return st.run_gui_session(ARGS, run)


if __name__ == "__main__":
    sys.exit(main())
