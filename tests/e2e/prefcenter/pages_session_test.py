#!/usr/bin/python3
"""End-to-end test of the settings program with the module: prefcenter's real
window runs in the private headless fcitx session and is clicked with
xdotool; a D-Bus input context types into the module. "=" turns the candidate
page; unticking "减号等号" on the shortcut page stops that after the next
input reset (the module reloads "inputmethod.ini" there). The window of every
input page is saved into the build tree. Prints "N passed, N failed".

    /usr/bin/python3 pages_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --out-dir <folder for the screenshots>
        [--click-targets <build>/prefcenter/screenshots/click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import Failure, check, check_eq, settings_file  # noqa: E402

WINDOW_SIZE = (666, 462)
# The navigation column: seven labels 167 wide, 44 high, 40 apart from y=100.
NAV_COUNT = 7
NAV_CENTRE_X = 83


def nav_centre_y(page):
    return 100 + 40 * page + 21


# Sampled on the label's left margin, clear of its icon and of the 4 pixels a
# neighbour overlaps.
def nav_sample(page):
    return 8, 100 + 40 * page + 18


SELECTED = "1987F6"
UNSELECTED = "EFF2F7"
UNPAINTED = "000000"
SHORTCUT_PAGE = 2
# Window points of the shortcut page's entry and of its "减号等号" box, as the
# offscreen window test measures them (its click-targets file wins when present).
CLICK_TARGETS = {"label_5": (83, 201), "checkBox_4": (378, 85), "pushButton_close": (647, 15)}
INPUT_PAGES = {0: "basic", 2: "shortcut", 3: "speech", 4: "pinyin", 5: "wubi"}
KEY_ESCAPE = 0xFF1B

TESTS = st.Cases()
case = TESTS.case


def seed_user_files(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n"
                      "[shortcut]\npage_turning_shortcut=111\n")


def setting(session, section, key):
    return st.read_settings(session).get(section, key, fallback=None)


def read_click_targets(path):
    return st.read_click_targets(path, CLICK_TARGETS)


def pixels(path, points):
    """Hex colours (RRGGBB) of the image's pixels at points."""
    fmt = " ".join("%%[hex:p{%d,%d}]" % p for p in points)
    done = subprocess.run(["convert", path, "-format", fmt, "info:"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise Failure("convert: %s" % done.stderr.decode(errors="replace").strip())
    return [v[:6].upper() for v in done.stdout.decode().split()]


def nav_looks(path):
    return pixels(path, [nav_sample(i) for i in range(NAV_COUNT)])


def expected_looks(page):
    return [SELECTED if i == page else UNSELECTED for i in range(NAV_COUNT)]


class Settings:
    """The running settings program and its window."""

    def __init__(self, session, path):
        # Leaks are the offscreen tests' business; the X11 plugin keeps its own to the end.
        self.program = session.launch([path], env={"ASAN_OPTIONS": st.SANITIZER_ASAN_OPTIONS})
        ready = self.program.wait_for_output(re.compile(r"AppConfiguration \| settings file (\S+)"))
        self.settings_path = ready.group(1)
        self.window = self.program.window()
        self.session = session

    def shot(self, name):
        return self.session.screenshot(os.path.join(ARGS.out_dir, name), self.window)

    def painted_looks(self, name):
        """The navigation's looks in the window's first painted picture: on a
        busy machine the window can be mapped a while before Qt paints it, and
        till then its samples are black, a colour the navigation never has."""
        looks = []

        def painted():
            nonlocal looks
            looks = nav_looks(self.shot(name))
            return UNPAINTED not in looks

        try:
            kf._wait_for(painted, 30, "the window painted")
        except kf.SessionError:
            raise Failure("the window is not painted: navigation looks %r" % looks)
        return looks

    def show_page(self, page, name=None):
        """Clicks the page's navigation entry and waits until the window shows it
        selected; returns the screenshot's path."""
        self.program.click(NAV_CENTRE_X, nav_centre_y(page), window=self.window)
        target = name or "prefcenter-page-%d.png" % page
        looks = []

        def selected():
            nonlocal looks
            looks = nav_looks(self.shot(target))
            return looks == expected_looks(page)

        try:
            kf._wait_for(selected, 30, "page %d selected" % page)
        except kf.SessionError:
            raise Failure("navigation looks after clicking entry %d: %r" % (page, looks))
        return os.path.join(ARGS.out_dir, target)


def first_page_and_next(ic, key):
    """Types "shi" (several pages), presses key; the candidates before and after."""
    ic.type("shi")
    first = list(ic.candidates)
    ic.key(key)
    after = list(ic.candidates)
    ic.key(KEY_ESCAPE)
    ic.take_commits()
    return first, after


# ---------------------------------------------------------------------------
@case
def equals_turns_the_page_at_first(session, app, ic):
    first, after = first_page_and_next(ic, ord("="))
    check_eq(len(first), 5, "candidates on the first page")
    check(after and after != first, "'=' shows another page: %r then %r" % (first, after))


@case
def settings_file_is_the_session_one(session, app, ic):
    check_eq(os.path.realpath(app.settings_path), os.path.realpath(settings_file(session)), "settings file")


@case
def window_is_666_by_462(session, app, ic):
    check_eq(session.window_geometry(app.window)[2:], WINDOW_SIZE, "window size")


@case
def seven_navigation_entries_and_five_input_pages(session, app, ic):
    check_eq(app.painted_looks("prefcenter-start.png"), expected_looks(0), "navigation looks at start")
    # Each entry selects its own label and only that one; the input pages are kept.
    for page in list(range(1, NAV_COUNT)) + [0]:
        app.show_page(page, ("prefcenter-%s.png" % INPUT_PAGES[page]) if page in INPUT_PAGES else None)
    for name in INPUT_PAGES.values():
        check_eq(st.image_size(os.path.join(ARGS.out_dir, "prefcenter-%s.png" % name)), "%dx%d" % WINDOW_SIZE,
                 "size of the %s page's screenshot" % name)


@case
def untick_minus_equals_on_the_shortcut_page(session, app, ic):
    targets = read_click_targets(ARGS.click_targets)
    check_eq(targets["label_5"], (NAV_CENTRE_X, nav_centre_y(SHORTCUT_PAGE)), "shortcut entry's centre")
    app.show_page(SHORTCUT_PAGE, "prefcenter-shortcut.png")
    check_eq(setting(session, "shortcut", "page_turning_shortcut"), "111", "page keys before the click")
    app.program.click(*targets["checkBox_4"], window=app.window)
    try:
        kf._wait_for(lambda: setting(session, "shortcut", "page_turning_shortcut") == "101", 30,
                     "the page keys written")
    except kf.SessionError:
        raise Failure("page_turning_shortcut after unticking: %r"
                      % setting(session, "shortcut", "page_turning_shortcut"))
    app.shot("prefcenter-shortcut-unticked.png")


@case
def equals_no_longer_turns_the_page_after_a_reset(session, app, ic):
    ic.reset()
    first, after = first_page_and_next(ic, ord("="))
    check_eq(len(first), 5, "candidates on the first page")
    check_eq(after, first, "candidates after '='")
    # The other page keys still work.
    first, after = first_page_and_next(ic, kf.KEY_PAGE_DOWN)
    check(after and after != first, "Page Down still turns: %r then %r" % (first, after))
    first, after = first_page_and_next(ic, ord("."))
    check(after and after != first, "'.' still turns: %r then %r" % (first, after))


@case
def close_button_ends_the_program(session, app, ic):
    targets = read_click_targets(ARGS.click_targets)
    app.program.click(*targets["pushButton_close"], window=app.window)
    check_eq(app.program.wait(60), 0, "exit code after the close button")


def run(session):
    session.wait_engine_ready()
    app = Settings(session, ARGS.prefcenter)
    ic = session.new_context("prefcenter-e2e")
    return st.program_cases(session, app, ic, TESTS, "prefcenter")


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--prefcenter", required=True, help="the prefcenter program")
    parser.add_argument("--click-targets", default="", help="window points measured by the offscreen test")
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out_dir, exist_ok=True)
    return st.run_gui_session(ARGS, run, seed=seed_user_files)


if __name__ == "__main__":
    sys.exit(main())
