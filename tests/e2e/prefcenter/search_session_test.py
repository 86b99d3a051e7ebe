#!/usr/bin/python3
"""The settings search in the real window: prefcenter runs in the private
headless fcitx session, a click puts the keyboard focus into its search line,
xdotool types, and the screen shows the result list and the selected page's
navigation entry. Then "独占设置" opens the conflict editor, Escape closes it
and the list is written back. The screenshots stay in the out folder. Prints
"N passed, N failed".

    /usr/bin/python3 search_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --out-dir <build>/tests/e2e/prefcenter
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import subprocess
import sys
import time

import session_test as st

WINDOW_SIZE = (666, 462)
SEARCH_LINE = (85, 66)         # centre of the search line, window-relative
LIST = (20, 80, 130, 173)      # the result list's place
SELECTED = (0x19, 0x87, 0xF6)  # a selected navigation entry
PLAIN = (0xEF, 0xF2, 0xF7)
ENTRY_BASIC = (80, 122)
CONFLICT_BUTTON = (384, 196)   # "独占设置" on the basic page
DIALOG_SIZE = (380, 250)
SEEDED = '[common]\nconflict_name="fcitx;;ibus"\n'
CLOSED_LINE = 'conflict_name="fcitx;ibus"'


def seed(home):
    st.write_settings(home, SEEDED)


def entry_point(page):
    """A point of navigation entry `page` that the result list never covers."""
    return 8, 100 + 40 * page + 22


def pixels(path, points):
    """The RGB colours of the PNG at path at the given points."""
    wanted = "".join("%%[pixel:p{%d,%d}]\\n" % p for p in points)
    out = subprocess.run(["convert", path, "-format", wanted, "info:"], stdout=subprocess.PIPE,
                         check=True).stdout.decode()
    colours = []
    for line in out.split():
        colour = line[line.index("(") + 1:line.index(")")].split(",")[:3]
        colours.append(tuple(int(round(float(v.rstrip("%")) * (2.55 if v.endswith("%") else 1))) for v in colour))
    return colours


def close_to(colour, wanted, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(colour, wanted))


def list_shows_rows(path):
    """Whether the result list is open: its white ground below the rows and
    dark text in its first row."""
    x, y, w, h = LIST
    ground = pixels(path, [(x + w - 10, y + h - 8)])[0]
    crop = "%dx%d+%d+%d" % (w - 4, 14, x + 2, y + 3)
    out = subprocess.run(["convert", path, "-crop", crop, "-format", "%[fx:minima.intensity]", "info:"],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    return close_to(ground, (255, 255, 255), 4) and float(out) < 0.4


def main():
    parser = st.arg_parser()
    parser.add_argument("--prefcenter", required=True)
    args = parser.parse_args()

    tally = st.Tally()
    check = tally.record
    try:
        with st.gui_session(args, seed=seed) as session:
            # Leaks are the offscreen tests' business; the X11 plugin keeps its own to the end.
            program = session.launch([args.prefcenter], env={"ASAN_OPTIONS": "detect_leaks=0"})
            window = program.window()
            geometry = session.window_geometry(window)
            check("window size", geometry[2:] == WINDOW_SIZE, geometry)

            # A window just mapped may not be painted yet: its picture is black until then.
            deadline = time.time() + 15
            while True:
                before = session.screenshot(os.path.join(args.out_dir, "prefcenter_search_before.png"), window)
                colours = pixels(before, [entry_point(0), entry_point(4), entry_point(5)])
                if any(colours[0]) or time.time() > deadline:
                    break
                time.sleep(0.2)
            check("basic page selected at start", close_to(colours[0], SELECTED), colours)
            check("no result list at start", not list_shows_rows(before))

            for typed, page, name in (("eng", 4, "pinyin"), ("设置", 5, "wubi")):
                session.click(window, *SEARCH_LINE)
                time.sleep(0.3)
                # Select what an earlier search left, then type over it.
                session.xdotool("key", "--clearmodifiers", "ctrl+a")
                session.type_text(typed)
                shot = None
                deadline = time.time() + 10
                while time.time() < deadline:
                    shot = session.screenshot(os.path.join(args.out_dir, "prefcenter_search_%s.png" % name), window)
                    colours = pixels(shot, [entry_point(0), entry_point(page)])
                    if close_to(colours[1], SELECTED) and list_shows_rows(shot):
                        break
                    time.sleep(0.3)
                check("typing %r shows the result list" % typed, list_shows_rows(shot))
                check("typing %r selects the %s page" % (typed, name), close_to(colours[1], SELECTED), colours)
                check("typing %r leaves the basic entry plain" % typed, close_to(colours[0], PLAIN), colours)
            session.screenshot(os.path.join(args.out_dir, "prefcenter_search_screen.png"))

            # "独占设置" on the basic page opens the conflict editor; Escape closes it and the list is written.
            session.click(window, *SEARCH_LINE)
            session.xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
            session.click(window, *ENTRY_BASIC)
            session.click(window, *CONFLICT_BUTTON)
            dialog = None
            deadline = time.time() + 10
            while dialog is None and time.time() < deadline:
                for w in session.windows_of(program.pid):
                    if session.window_geometry(w)[2:] == DIALOG_SIZE:
                        dialog = w
                time.sleep(0.2)
            check("the conflict editor opens", dialog is not None)
            if dialog is not None:
                session.screenshot(os.path.join(args.out_dir, "prefcenter_conflict_dialog.png"), dialog)
                session.xdotool("key", "--window", dialog, "Escape")
                settings = st.settings_file(session)
                text = ""
                while CLOSED_LINE not in text and time.time() < deadline + 10:
                    time.sleep(0.2)
                    with open(settings, encoding="utf-8") as f:
                        text = f.read()
                check("closing the editor writes the names without the empty one", CLOSED_LINE in text, text)
            check("prefcenter still runs", program.running(), program.output()[-2000:])
    except Exception as exc:  # the session or the program did not start
        st.session_failed(exc)
        tally.failed += 1
    return st.summary(tally.passed, tally.failed)


if __name__ == "__main__":
    sys.exit(main())
