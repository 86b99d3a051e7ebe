#!/usr/bin/python3
"""Cloud dictionaries in the real window: prefcenter runs in the private
headless fcitx session with the fake online service. "添加分类词库" opens the
browser, a click on "下载" installs the typeable dictionary, and the module
offers its word; "删除" on the dictionary page removes it and the word goes.
A dictionary sent slowly is still installed, recorded and offered when the
browser is closed a second into its download; closing the program during a
download leaves no file and no record. Prints "N passed, N failed".

    /usr/bin/python3 cell_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto
        --out-dir <build>/tests/e2e/prefcenter [--click-targets <build>/prefcenter/screenshots/cell-click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import configparser
import os
import re
import sys
import time

import kestime_fcitx as kf
import session_test as st
from fake_service import FakeNimbo
from session_test import Failure, check, check_eq

DICTIONARY_PAGE = 1
NAV_CENTRE_X = 83
BROWSER_SIZE = (450, 420)
WORD = "塔文秘词"
KEYS = "tawenmici"
DICTIONARY_ID = "9001"
# As the offscreen dialog test measures them (its click-targets file wins when present).
CLICK_TARGETS = {"pushButton_19": (544, 237), "cellDelete": (589, 307), "cellDownload": (380, 137),
                 "browserTitle": (80, 27), "pushButton_close": (647, 15)}
PAGE_POINT = (420, 300)  # over the page's scroll area, for the wheel

TESTS = st.Cases()
case = TESTS.case
FAKE = FakeNimbo()


def seed_user_files(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")


def dictionary_file(session):
    return session.path(".config", "tavrin", "celldcits", DICTIONARY_ID + ".bin")


def recorded_name(session):
    parser = configparser.RawConfigParser()
    parser.optionxform = str
    parser.read(st.settings_file(session), encoding="utf-8")
    if not parser.has_option("celldict_set", DICTIONARY_ID):
        return None
    return parser.get("celldict_set", DICTIONARY_ID)



def offered_soon(ic, wanted, what):
    """Waits until the word's presence among the candidates is `wanted`."""
    last = []

    def settled():
        last[:] = st.offered(ic, KEYS)
        return (WORD in last) == wanted

    try:
        kf._wait_for(settled, 30, what)
    except kf.SessionError:
        raise Failure("%s: candidates for %r: %r" % (what, KEYS, last))


class Settings:
    """The settings program against `fake`, with the browser's controls where
    the click-targets file (when given) says; `env` and `preload` add to its start."""

    def __init__(self, session, path, fake, click_targets, env=None, preload=None):
        self.session = session
        # The slow downloads stay above the minimum speed the program is given.
        start_env = {"ASAN_OPTIONS": st.SANITIZER_ASAN_OPTIONS, "NIMBO_DOWNLOAD_MIN_SPEED": "1"}
        start_env.update(fake.env())
        start_env.update(env or {})
        self.program = session.launch([path], env=start_env, preload=preload)
        self.program.wait_for_output(re.compile(r"AppConfiguration \| settings file (\S+)"))
        self.window = self.program.window()
        self.targets = st.read_click_targets(click_targets, CLICK_TARGETS)

    def browser(self, timeout=30):
        def shown():
            for w in self.session.windows_of(self.program.pid):
                if w != self.window and tuple(self.session.window_geometry(w)[2:]) == BROWSER_SIZE:
                    return w
            return None

        return kf._wait_for(shown, timeout, "the cloud dictionary browser")

    def open_browser(self):
        for _ in range(10):
            self.scrolled_dictionary_page()
            self.program.click(*self.targets["pushButton_19"], window=self.window)
            try:
                return self.browser(timeout=3)
            except kf.SessionError:
                continue
        windows = [(w, self.session.window_geometry(w)) for w in self.session.windows_of(self.program.pid)]
        self.session.screenshot(os.path.join(ARGS.out_dir, "cell-browser-missing.png"))
        raise Failure("the browser did not open; windows: %r" % windows)

    def close_browser(self, browser):
        self.session.click(browser, *self.targets["browserTitle"])
        self.session.xdotool("key", "Escape")
        kf._wait_for(lambda: browser not in self.session.windows_of(self.program.pid), 30, "the browser closed")

    def scrolled_dictionary_page(self):
        self.program.click(NAV_CENTRE_X, 100 + 40 * DICTIONARY_PAGE + 21, window=self.window)
        time.sleep(0.3)
        self.session.xdotool("mousemove", "--window", self.window, *map(str, PAGE_POINT))
        # The page's end: more turns of the wheel than its length needs.
        for _ in range(15):
            self.session.xdotool("click", "5")


# ---------------------------------------------------------------------------
@case
def word_unknown_before(session, app, ic):
    check(WORD not in st.offered(ic, KEYS), "the word before the install")
    check(not os.path.exists(dictionary_file(session)), "no dictionary file before the install")


@case
def install_from_the_browser(session, app, ic):
    browser = app.open_browser()
    session.screenshot(os.path.join(ARGS.out_dir, "cell-browser-session.png"), browser)
    session.click(browser, *app.targets["cellDownload"])
    st.wait_for(lambda: os.path.exists(dictionary_file(session)), "the dictionary file", timeout=60)
    st.wait_for(lambda: recorded_name(session) is not None, "the dictionary recorded", timeout=30)
    session.screenshot(os.path.join(ARGS.out_dir, "cell-browser-installed.png"), browser)
    with open(dictionary_file(session), "rb") as f:
        check_eq(f.read(), ("%s\tta wen mi ci\t1000000\n" % WORD).encode(), "the installed file")
    app.close_browser(browser)


@case
def module_offers_the_installed_word(session, app, ic):
    offered_soon(ic, True, "the installed word")


def remove_the_dictionary(session, app, ic, shot=None):
    app.scrolled_dictionary_page()
    if shot:
        session.screenshot(os.path.join(ARGS.out_dir, shot), app.window)
    app.program.click(*app.targets["cellDelete"], window=app.window)
    st.wait_for(lambda: not os.path.exists(dictionary_file(session)), "the dictionary file removed")
    check_eq(recorded_name(session), None, "the record after the removal")
    offered_soon(ic, False, "the removed word")


def dictionary_requested():
    return sum(1 for r in FAKE.control("/_fake/requests") if r.get("path") == "/dict/%s.zip" % DICTIONARY_ID)


def start_a_slow_download(app, chunk, interval):
    """Opens the browser, paces the archive and presses "下载"; returns the
    browser once the fake has the request."""
    FAKE.pace_dictionaries(chunk, interval)
    browser = app.open_browser()
    asked = dictionary_requested()
    app.session.click(browser, *app.targets["cellDownload"])
    st.wait_for(lambda: dictionary_requested() > asked, "the download's request")
    return browser


@case
def removal_takes_the_word_away(session, app, ic):
    remove_the_dictionary(session, app, ic, shot="cell-page-installed.png")


# The typeable dictionary's archive (about 150 bytes) sent 16 bytes every half
# second takes about TRANSFER seconds; the install adds its two steps of a
# second each, and the bound a few seconds on top.
CHUNK, INTERVAL = 16, 0.5
TRANSFER = (150 // CHUNK + 1) * INTERVAL
INSTALL_LIMIT = TRANSFER + 2 + 8


@case
def install_goes_on_after_the_browser_closes(session, app, ic):
    browser = start_a_slow_download(app, CHUNK, INTERVAL)
    began = time.monotonic()
    time.sleep(1)
    app.close_browser(browser)
    check(not os.path.exists(dictionary_file(session)), "no file while the archive still comes in")
    st.wait_for(lambda: os.path.exists(dictionary_file(session)) and recorded_name(session) is not None,
                "the dictionary installed and recorded behind the closed browser", timeout=INSTALL_LIMIT)
    print("  installed %.1f s after the download began" % (time.monotonic() - began), flush=True)
    with open(dictionary_file(session), "rb") as f:
        check_eq(f.read(), ("%s\tta wen mi ci\t1000000\n" % WORD).encode(), "the installed file")
    offered_soon(ic, True, "the word of the dictionary installed behind the closed browser")
    FAKE.control("/_fake/dict_pace", {})


@case
def removal_after_the_background_install(session, app, ic):
    remove_the_dictionary(session, app, ic)


@case
def closing_the_program_during_a_download_leaves_nothing(session, app, ic):
    # Two bytes a second (above the minimum speed): the archive would take minutes.
    browser = start_a_slow_download(app, 1, 0.5)
    app.close_browser(browser)
    app.program.click(*app.targets["pushButton_close"], window=app.window)
    check_eq(app.program.wait(60), 0, "exit code after the close button")
    FAKE.control("/_fake/dict_pace", {})
    output = app.program.output()
    check("CellDownloads::finish | cancelled with the program: " + DICTIONARY_ID in output,
          "the download ended with the program")
    check(not os.path.exists(dictionary_file(session)), "no dictionary file after the program ended")
    check_eq(recorded_name(session), None, "the record after the program ended")
    for bad in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
        check(bad not in output, "%s in the program's output" % bad)


def run(session):
    session.wait_engine_ready()
    ic = session.new_context("prefcenter-cell-e2e")
    # The module takes dictionary commands once an input reset bound its engine.
    ic.reset()
    app = Settings(session, ARGS.prefcenter, FAKE, ARGS.click_targets)
    # The later cases build on the earlier ones.
    return st.program_cases(session, app, ic, TESTS, "prefcenter", stop_on_failure=True)


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--prefcenter", required=True, help="the prefcenter program")
    parser.add_argument("--fake-nimbo-proto", required=True, help="message classes of the fake online service")
    parser.add_argument("--click-targets", default="", help="points measured by the offscreen test")
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out_dir, exist_ok=True)
    FAKE.start(ARGS.fake_nimbo_proto)
    try:
        return st.run_gui_session(ARGS, run, seed=seed_user_files)
    finally:
        FAKE.stop()


if __name__ == "__main__":
    sys.exit(main())
