#!/usr/bin/python3
"""End-to-end test of the custom phrases: prefcenter's real window runs in the
private headless fcitx session; "添加自定义短语" is clicked and the editor's
abbreviation and phrase are typed with xdotool. The phrase file is checked
byte for byte, and after an input reset the module offers the phrase for its
abbreviation. Prints "N passed, N failed".

    /usr/bin/python3 phrase_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --out-dir <folder for the screenshots>
        [--click-targets <build>/prefcenter/screenshots/phrase-click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import Failure, check, check_eq  # noqa: E402

DICTIONARY_PAGE = 1
NAV_CENTRE_X = 83
EDITOR_SIZE = (470, 250)
ABBREVIATION = "zdyx"
PHRASE = "塔文短语"
# As the offscreen page test measures them (its click-targets file wins when present).
CLICK_TARGETS = {"pushButton_5": (264, 188), "lineEdit": (269, 69), "lineEdit_2": (269, 168),
                 "pushButton_2": (191, 221)}

TESTS = st.Cases()
case = TESTS.case


def seed_user_files(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")


def read_click_targets(path):
    return st.read_click_targets(path, CLICK_TARGETS)


def phrase_file(session):
    return session.path(".config", "tavrin", "usercustom.bin")


def file_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None



class Settings:
    def __init__(self, session, path, program=None):
        """prefcenter started from path, or the `program` already started."""
        self.session = session
        if program is None:
            program = session.launch([path], env={"ASAN_OPTIONS": st.SANITIZER_ASAN_OPTIONS})
            program.wait_for_output(re.compile(r"AppConfiguration \| settings file (\S+)"))
        self.program = program
        self.window = self.program.window()

    def editor(self, timeout=30):
        """The editor's window once it is shown."""
        def shown():
            for w in self.session.windows_of(self.program.pid):
                if w != self.window and tuple(self.session.window_geometry(w)[2:]) == EDITOR_SIZE:
                    return w
            return None

        return kf._wait_for(shown, timeout, "the phrase editor")

    def type_a_phrase(self, targets, abbreviation, text):
        """Opens the editor from the dictionary page and types the phrase into
        it; the editor's window."""
        self.program.click(NAV_CENTRE_X, 100 + 40 * DICTIONARY_PAGE + 21, window=self.window)
        # The page shows after the press; the button opens the editor modally.
        editor = None
        for _ in range(10):
            self.program.click(*targets["pushButton_5"], window=self.window)
            try:
                editor = self.editor(timeout=3)
                break
            except kf.SessionError:
                continue
        check(editor is not None, "the editor did not open")
        self.session.click(editor, *targets["lineEdit"])
        self.session.xdotool("type", "--delay", "60", abbreviation)
        self.session.click(editor, *targets["lineEdit_2"])
        self.session.type_text(text)
        return editor


# ---------------------------------------------------------------------------
@case
def nothing_offered_before(session, app, ic):
    check(PHRASE not in st.offered(ic, ABBREVIATION), "the phrase before it was added")
    check_eq(file_bytes(phrase_file(session)), None, "phrase file before the add")


@case
def add_a_phrase_through_the_editor(session, app, ic):
    targets = read_click_targets(ARGS.click_targets)
    editor = app.type_a_phrase(targets, ABBREVIATION, PHRASE)
    session.screenshot(os.path.join(ARGS.out_dir, "prefcenter-phrase-editor.png"), editor)
    session.click(editor, *targets["pushButton_2"])
    expected = b"\xff\xfe" + ("%s=1,%s\n" % (ABBREVIATION, PHRASE)).encode("utf-16-le")
    try:
        kf._wait_for(lambda: file_bytes(phrase_file(session)) == expected, 30, "the phrase file")
    except kf.SessionError:
        raise Failure("phrase file: expected %r, got %r" % (expected, file_bytes(phrase_file(session))))
    kf._wait_for(lambda: editor not in session.windows_of(app.program.pid), 30, "the editor closed")
    session.screenshot(os.path.join(ARGS.out_dir, "prefcenter-dictionary-phrase.png"), app.window)


@case
def module_offers_the_phrase_after_a_reset(session, app, ic):
    # The module compares the file's time in seconds.
    time.sleep(1.1)
    words = st.offered_after_reset(ic, ABBREVIATION, lambda words: PHRASE in words)
    check(PHRASE in words, "candidates for %r: %r" % (ABBREVIATION, words))


def run(session):
    session.wait_engine_ready()
    app = Settings(session, ARGS.prefcenter)
    ic = session.new_context("prefcenter-phrase-e2e")
    # The later cases build on the earlier ones.
    return st.program_cases(session, app, ic, TESTS, "prefcenter", stop_on_failure=True)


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
