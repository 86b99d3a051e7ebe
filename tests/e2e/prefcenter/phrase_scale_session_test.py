#!/usr/bin/python3
"""The dictionary page with 30,000 custom phrases in prefcenter's real window,
in the private headless fcitx session: entering the page shows it, a click on
"删除" of the first phrase takes that line out of the file and off the page,
and the window answers a navigation click right after each. The times are
printed; the limits are failure bounds far above what the page needs (a
page that rebuilt its rows took minutes at this size on a loaded machine).
Prints "N passed, N failed".

    /usr/bin/python3 phrase_scale_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --out-dir <folder for the screenshots>
        [--click-targets <build>/prefcenter/screenshots/phrase-click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "harness"))
import phrase_session_test as phrase  # noqa: E402
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402

PHRASES = 30000
BASIC_PAGE, DICTIONARY_PAGE = 0, 1
# As the offscreen page test measures it (its click-targets file wins when present).
CLICK_TARGETS = {"phraseDelete": (589, 258)}
LIMIT = 60  # seconds, the failure bound of each step

TESTS = st.Cases()
case = TESTS.case


def phrase_lines(count):
    lines = []
    for i in range(count):
        abbreviation, n = "", i
        while len(abbreviation) < 4:
            abbreviation = chr(ord("a") + n % 26) + abbreviation
            n //= 26
        lines.append("%s=%d,词组%d\n" % (abbreviation, i % 9 + 1, i))
    return lines


def file_of(lines):
    return b"\xff\xfe" + "".join(lines).encode("utf-16-le")


def seed_user_files(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")
    with open(os.path.join(home, ".config", "tavrin", "usercustom.bin"), "wb") as f:
        f.write(file_of(phrase_lines(PHRASES)))


def nav_point(page):
    return phrase.NAV_CENTRE_X, 100 + 40 * page + 21


def timed_change(session, window, point, what):
    """Clicks the window at `point` and waits for its picture to change; seconds."""
    start = time.monotonic()
    session.click_and_wait_for_change(window, *point, timeout=LIMIT)
    took = time.monotonic() - start
    print("  %s: %.2f s" % (what, took), flush=True)
    return took


def answers_a_click(session, app, away, back):
    """The window shows another page at a click and comes back."""
    timed_change(session, app.window, nav_point(away), "the window answers a click")
    timed_change(session, app.window, nav_point(back), "and shows the dictionary page again")


# ---------------------------------------------------------------------------
@case
def entering_the_page_shows_it(session, app, ic):
    timed_change(session, app.window, nav_point(DICTIONARY_PAGE), "the dictionary page shows")
    session.screenshot(os.path.join(ARGS.out_dir, "prefcenter-phrases-30k.png"), app.window)
    answers_a_click(session, app, BASIC_PAGE, DICTIONARY_PAGE)


@case
def deleting_the_first_phrase_shows_and_reaches_the_file(session, app, ic):
    targets = st.read_click_targets(ARGS.click_targets, CLICK_TARGETS)
    path = phrase.phrase_file(session)
    expected = file_of(phrase_lines(PHRASES)[1:])
    timed_change(session, app.window, targets["phraseDelete"], "the delete shows")
    st.wait_for(lambda: phrase.file_bytes(path) == expected, "the first line gone from the file", LIMIT)
    answers_a_click(session, app, BASIC_PAGE, DICTIONARY_PAGE)
    check_eq(phrase.file_bytes(path), expected, "the file after the delete")
    check(app.program.running(), "prefcenter ended")


def run(session):
    app = phrase.Settings(session, ARGS.prefcenter)
    # The later cases build on the earlier ones.
    return st.program_cases(session, app, None, TESTS, "prefcenter", stop_on_failure=True)


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--prefcenter", required=True, help="the prefcenter program")
    parser.add_argument("--click-targets", default="", help="points measured by the offscreen test")
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out_dir, exist_ok=True)
    return st.run_gui_session(ARGS, run, seed=seed_user_files)


if __name__ == "__main__":
    sys.exit(main())
