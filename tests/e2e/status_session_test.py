#!/usr/bin/python3
"""End-to-end test of the module's status buttons and of the hotkeys that
switch fcitx's punctuation, simplified/traditional and full-width states, in
a real headless fcitx. The test stands in for a kimpanel: it reads the
buttons fcitx shows and clicks them the way a panel does (TriggerProperty
over D-Bus); a D-Bus input context types. Run as root, the user's config
folder is a small file system of its own, which one case fills before a
click and frees after it. Prints "N passed, N failed".

    /usr/bin/python3 status_session_test.py --devtree <build>/fcitx-devtree
        [--held-exchange <build>/tests/e2e/libheld_exchange.so]
"""
import contextlib
import os
import re
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import Failure, Skip, check, check_eq  # noqa: E402

BUTTONS = ("kestime-enzh", "kestime-wupin", "kestime-shuangpin", "kestime-statusbar", "kestime-voice")
CTRL_SHIFT = kf.STATE_CTRL | kf.STATE_SHIFT

TESTS = st.Cases()
case = TESTS.case


# What the buttons switch, as every case starts.
START = {("common", "enzh"): "1", ("common", "input_mode"): "1", ("common", "status_bar_display"): "1",
         ("phonetic", "phonetic_habit"): "1"}


def seed_user_files(home):
    # The hotkey texts as the settings programs write their defaults (Ctrl+Alt);
    # the module registers them as Ctrl+Shift.
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\nstatus_bar_display=1\npreliminary_word_num=5\n"
                      "[phonetic]\nphonetic_habit=1\ndouble_phonetic_plan=1\n"
                      "[shortcut]\nchinese_english_punctuation_enable=true\n"
                      "chinese_english_punctuation_value=Ctrl+Alt+C\n"
                      "simplified_traditional_enable=true\nsimplified_traditional_value=Ctrl+Alt+M\n"
                      "full_half_angle_enable=true\nfull_half_angle_value=Ctrl+Alt+N\n")


def setting(session, section, key):
    return st.read_settings(session).get(section, key, fallback=None)


def wait_settings(session, ic, expected, what):
    """Waits until inputmethod.ini holds expected {(section, key): value}."""
    def current():
        ic.pump(0.05)
        return {k: setting(session, *k) for k in expected}
    try:
        st.wait_for(lambda: current() == expected, what, timeout=10)
    except Failure:
        check_eq(current(), expected, what)


def check_texts(session, expected):
    """expected {button: (short text, long text)} against what fcitx shows."""
    shown = session.statuses()
    for name, (short, long) in expected.items():
        check(name in shown, "button %s shown: %r" % (name, sorted(shown)))
        check_eq((shown[name][0], shown[name][2]), (short, long), "texts of %s" % name)


def click(session, ic, button, settings, texts):
    """Clicks the button; the settings file and the buttons' texts follow."""
    session.trigger(button)
    wait_settings(session, ic, settings, "inputmethod.ini after a click on %s" % button)
    check_texts(session, texts)


def commit_of(ic, keys):
    ic.type(keys)
    ic.key(kf.KEY_SPACE)
    return ic.take_commits()


# ---------------------------------------------------------------------------
# Status buttons. Each row: the button; what comes before the click (typed
# keys, an earlier click); the settings and texts after it; what the next keys
# do; the settings and texts after a second click, which restores the start.
class ButtonCase:
    def __init__(self, name, button, settings, texts, next_keys, restored, restored_texts, typed="", before=None):
        self.name, self.button, self.typed, self.before = name, button, typed, before
        self.settings, self.texts, self.next_keys = settings, texts, next_keys
        self.restored, self.restored_texts = restored, restored_texts


def dropped_input_and_passes_keys(session, ic):
    check_eq(ic.take_commits(), "", "nothing committed by the click")
    check_eq(ic.preedit, "", "the pending input is cleared")
    check(not ic.key(ord("n")), "in English mode the next key reaches the application")
    check(not ic.key(kf.KEY_SPACE), "space reaches the application: the pending input is gone")
    check_eq(ic.take_commits(), "", "the pending input is dropped, not committed")


def types_double_pinyin(session, ic):
    ic.type("nihk")
    check(ic.candidates and ic.candidates[0] == "你好", "double pinyin nihk offers 你好: %r" % ic.candidates)
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "double pinyin commits")


def kept_input(session, ic):
    check_eq(ic.take_commits(), "", "nothing committed by the click")
    check_eq(ic.preedit, "ni'hao", "the typed input stays")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "the kept input commits")


def switch_to_wubi(session, ic):
    click(session, ic, "kestime-wupin", {("common", "input_mode"): "2"},
          {"kestime-wupin": ("塔文五笔", "塔文五笔正在使用")})


PINYIN_TEXTS = {"kestime-wupin": ("塔文拼音", "塔文拼音正在使用")}

BUTTON_CASES = [
    ButtonCase("enzh_drops_pending_input", "kestime-enzh", typed="nihao",
               settings={("common", "enzh"): "2"}, texts={"kestime-enzh": ("英文", "英文")},
               next_keys=dropped_input_and_passes_keys,
               restored={("common", "enzh"): "1"}, restored_texts={"kestime-enzh": ("中文", "中文")}),
    ButtonCase("shuangpin_from_wubi_returns_to_pinyin", "kestime-shuangpin", before=switch_to_wubi,
               settings={("phonetic", "phonetic_habit"): "2", ("common", "input_mode"): "1"},
               texts=dict(PINYIN_TEXTS, **{"kestime-shuangpin": ("塔文双拼", "塔文双拼")}),
               next_keys=types_double_pinyin,
               restored={("phonetic", "phonetic_habit"): "1", ("common", "input_mode"): "1"},
               restored_texts=dict(PINYIN_TEXTS, **{"kestime-shuangpin": ("塔文全拼", "塔文全拼")})),
    ButtonCase("statusbar_changes_only_its_setting", "kestime-statusbar", typed="nihao",
               settings={("common", "status_bar_display"): "0"},
               texts={"kestime-statusbar": ("显示状态栏", "显示状态栏")}, next_keys=kept_input,
               restored={("common", "status_bar_display"): "1"},
               restored_texts={"kestime-statusbar": ("隐藏状态栏", "隐藏状态栏")}),
]


def run_button_case(c, session, ic):
    ic.reset()  # this input method current: its buttons shown
    if c.before:
        c.before(session, ic)
    if c.typed:
        ic.type(c.typed)
        check(ic.preedit != "", "input pending before the click")
    click(session, ic, c.button, c.settings, c.texts)
    others = {k: v for k, v in START.items() if k not in c.settings}
    check_eq({k: setting(session, *k) for k in others}, others, "the other settings after the click")
    c.next_keys(session, ic)
    click(session, ic, c.button, c.restored, c.restored_texts)
    check_eq(commit_of(ic, "nihao"), "你好", "full pinyin in Chinese mode after the second click")


def add_table(prefix, rows, runner):
    """One case per row, named after it."""
    for row in rows:
        def fn(session, ic, row=row):
            runner(row, session, ic)
        fn.__name__ = prefix + row.name
        TESTS.append(fn)


add_table("button_", BUTTON_CASES, run_button_case)


# The buttons are shown while this input method is current, hidden otherwise.
VISIBILITY_CASES = [("kestime", True), ("fcitx-keyboard-us", False), ("kestime", True)]


@case
def buttons_shown_only_with_this_input_method(session, ic):
    try:
        for im, visible in VISIBILITY_CASES:
            session.set_current_im(im)
            ic.pump(0.2)
            shown = session.statuses()
            for name in BUTTONS:
                check_eq(name in shown, visible, "%s shown with %s current" % (name, im))
    finally:
        session.set_current_im("kestime")
        ic.pump(0.2)


# ---------------------------------------------------------------------------
# Hotkeys of fcitx's own states. Each row: the letter pressed with Ctrl+Shift
# and its text's key in the settings file, the fcitx status it switches, the
# keys typed to see it, and what they commit with the state off and on.
class HotkeyCase:
    def __init__(self, name, letter, text_key, status, keys, off, on):
        self.name, self.letter, self.text_key, self.status = name, letter, text_key, status
        self.keys, self.off, self.on = keys, off, on


HOTKEY_CASES = [
    HotkeyCase("punctuation", "C", "chinese_english_punctuation_value", "punc", ",", ",", "，"),
    HotkeyCase("simplified_traditional", "M", "simplified_traditional_value", "chttrans", "guo ", "过", "過"),
    HotkeyCase("full_half_width", "N", "full_half_angle_value", "fullwidth", "1", "1", "１"),
]


def typed_commit(ic, keys):
    """What the keys commit: the module's commit, or the key itself when it
    reaches the application."""
    out = ""
    for ch in keys:
        if not ic.key(ord(ch)):
            out += ch if ch != " " else ""
    ic.pump(0.1)
    return ic.take_commits() + out


def is_active(session, status):
    shown = session.statuses()
    check(status in shown, "fcitx shows its %s status: %r" % (status, sorted(shown)))
    return shown[status][1].endswith("-active")


def run_hotkey_case(c, session, ic):
    ic.reset()
    check_eq(setting(session, "shortcut", c.text_key), "Ctrl+Shift+" + c.letter, "hotkey text in inputmethod.ini")
    first = is_active(session, c.status)
    check_eq(typed_commit(ic, c.keys), c.on if first else c.off, "typed before the hotkey")
    for expected in (not first, first):
        check(ic.key(ord(c.letter), CTRL_SHIFT), "Ctrl+Shift+%s is consumed" % c.letter)
        check_eq(ic.preedit, "", "the hotkey starts no input")
        check_eq(is_active(session, c.status), expected, "%s active after Ctrl+Shift+%s" % (c.status, c.letter))
        check_eq(typed_commit(ic, c.keys), c.on if expected else c.off, "typed with %s %s"
                 % (c.status, "on" if expected else "off"))


add_table("hotkey_", HOTKEY_CASES, run_hotkey_case)


# ---------------------------------------------------------------------------
# A click on a full disk: the change is shown and stands, also over the reload
# of an input reset that takes in another program's edit of another key, and
# is saved once there is room, with no key typed.
SAVE_FAILED = "saving inputmethod.ini failed"
FULL_DISK = {"ready": False}
# The folder of held_exchange.so's markers; empty without it.
SHIM = {"markers": ""}
# The module's retry of a failed save: when it tries again, and that it landed.
RETRY_SET = re.compile(r"SaveRetry::arm \| settings not on disk, saved again in (\d+) ms")
RETRY_LANDED = "SaveRetry::tryAgain | settings saved"
# Once its time has come, a try takes a moment on fcitx's main thread; only a
# try that never comes exceeds this.
TRY_TAKES_AT_MOST = 30


def retry_wait(log):
    """The wait of the latest retry the module set, in seconds (0 when none)."""
    waits = RETRY_SET.findall(log)
    return int(waits[-1]) / 1000.0 if waits else 0


def edit_in_place(session, old, new):
    """Another program's edit that needs no room on the disk: bytes of the
    same length written over the file's own."""
    with open(st.settings_file(session), "r+b") as f:
        data = f.read()
        check(old in data, "%r in inputmethod.ini: %r" % (old, data))
        f.seek(0)
        f.write(data.replace(old, new, 1))


@case
def click_on_a_full_disk_stands_and_is_saved_once_there_is_room(session, ic):
    if not FULL_DISK["ready"]:
        raise Skip("mounting a tmpfs needs root")
    ic.reset()
    failures = session.module_log().count(SAVE_FAILED)
    st.fill_config_folder(session.home)
    try:
        session.trigger("kestime-enzh")
        st.wait_for(lambda: ic.pump(0.05) or session.module_log().count(SAVE_FAILED) > failures,
                    "the save to fail on the full disk")
        check_eq(setting(session, "common", "enzh"), "1", "the file keeps its value")
        check_texts(session, {"kestime-enzh": ("英文", "英文")})
        edit_in_place(session, b"preliminary_word_num=5", b"preliminary_word_num=7")
        ic.reset()  # reads the changed file again
        check_texts(session, {"kestime-enzh": ("英文", "英文")})
        check(not ic.key(ord("n")), "English: the key reaches the application")
        st.free_config_folder(session.home)
        # The try set before the room came is the one that lands: however long
        # the disk stayed full, it comes within its own wait.
        within = retry_wait(session.module_log()) + TRY_TAKES_AT_MOST
        expected = {("common", "enzh"): "2", ("common", "preliminary_word_num"): "7"}
        try:
            st.wait_for(lambda: ic.pump(0.05) or {k: setting(session, *k) for k in expected} == expected,
                        "the change saved once there is room", timeout=within)
        except Failure:
            check_eq({k: setting(session, *k) for k in expected}, expected, "inputmethod.ini with room again")
    finally:
        st.free_config_folder(session.home)
        st.set_settings(session, {("common", "preliminary_word_num"): "5"})


# ---------------------------------------------------------------------------
# A change made on a full disk and still not saved when fcitx ends, after room
# came back and before the retry's wait is over: a desktop session's end
# (SIGTERM), Ctrl+C in a terminal (SIGINT), a closed terminal (SIGHUP), a
# session stopped by the system (SIGTERM and SIGHUP at once) and
# `fcitx-remote -e` (also with SIGHUP during the module's end) each give it
# its last try, so the file holds it and the next start shows it.
LONG_RETRY = 4  # seconds: the end comes well within it
END_WITHIN = 20


def end_with(signo):
    def end(session):
        code = session.end_fcitx(signo, timeout=END_WITHIN)
        check(code >= 0, "fcitx ended by its own handler, not by a crash: exit code %s" % code)
    return end


def end_with_remote(session):
    session.end_fcitx_remotely(timeout=END_WITHIN)


def end_with_remote_then_sighup(session):
    """`fcitx-remote -e`, and SIGHUP (a session stopped by the system) just as
    the module's end writes the settings (held_exchange.so sends it)."""
    if not SHIM["markers"]:
        raise Skip("no --held-exchange")
    marker = os.path.join(SHIM["markers"], "signal")
    open(marker, "w").close()
    code = session.end_fcitx_remotely(timeout=END_WITHIN)
    check(not os.path.exists(marker), "the SIGHUP came as the settings were written")
    check_eq(code, 1, "fcitx's exit code (its handler of SIGHUP)")


def change_not_saved_yet_survives_the_end(session, end):
    ic = session.new_context("status-end")
    ic.reset()
    start = len(session.module_log())
    st.fill_config_folder(session.home)
    try:
        session.trigger("kestime-enzh")
        # Tries that fail double the wait: the end below comes long before the next.
        st.wait_for(lambda: ic.pump(0.05) or retry_wait(session.module_log()[start:]) >= LONG_RETRY,
                    "a retry %d s away" % LONG_RETRY, timeout=LONG_RETRY + TRY_TAKES_AT_MOST)
        check_eq(setting(session, "common", "enzh"), "1", "the file keeps its value on the full disk")
    finally:
        st.free_config_folder(session.home)
    end(session)
    check(RETRY_LANDED not in session.module_log()[start:], "the end came before the retry: the case tells")
    check_eq(setting(session, "common", "enzh"), "2", "the change in inputmethod.ini after the end")
    session.restart_fcitx()
    ic = session.new_context("status-after-the-end")
    ic.reset()
    check_texts(session, {"kestime-enzh": ("英文", "英文")})
    check(not ic.key(ord("n")), "English after the start: the key reaches the application")


def end_case(name, end):
    def fn(session):
        if not FULL_DISK["ready"]:
            raise Skip("mounting a tmpfs needs root")
        change_not_saved_yet_survives_the_end(session, end)
    fn.__name__ = "change_not_saved_yet_survives_" + name
    return fn


END_CASES = [end_case("sigterm", end_with(signal.SIGTERM)), end_case("sigint", end_with(signal.SIGINT)),
             end_case("sighup", end_with(signal.SIGHUP)),
             end_case("sigterm_then_sighup", end_with((signal.SIGTERM, signal.SIGHUP))),
             end_case("fcitx_remote_e", end_with_remote),
             end_case("fcitx_remote_e_then_sighup_during_its_write", end_with_remote_then_sighup)]


def end_cases(session):
    """Each end in turn, fcitx started again after it; the tally."""
    def call(fn):
        try:
            fn(session)
        finally:
            if session.fcitx.poll() is not None:
                session.restart_fcitx()
            st.set_settings(session, START)
    return st.run_cases(END_CASES, call)


def restore_start(session, ic):
    """A case that failed half-way leaves no setting behind for the next."""
    if {k: setting(session, *k) for k in START} != START:
        st.set_settings(session, START)
        ic.reset()


def fcitx_env(args):
    """fcitx's environment. Its own simplified/traditional module frees with
    free() the text libopencc allocates with new[]: in the sanitizer build that
    mismatch, which is none of ours, is let pass in this session only. With
    held_exchange.so, a settings write sends fcitx SIGHUP when a case asks."""
    env = st.fcitx_env(args.preload)
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":alloc_dealloc_mismatch=0"
    if SHIM["markers"]:
        env["LD_PRELOAD"] = ":".join(p for p in (env.get("LD_PRELOAD"), args.held_exchange) if p)
        env.update({"KESTIME_SIGNAL_BEFORE_SETTINGS": str(int(signal.SIGHUP)),
                    "KESTIME_HELD_EXCHANGE_DIR": SHIM["markers"]})
    return env


def main():
    parser = st.arg_parser(gui=False)
    parser.add_argument("--held-exchange", default="", help="the built held_exchange shared object")
    args = parser.parse_args()
    FULL_DISK["ready"] = os.geteuid() == 0
    folder = st.config_folder_on_tmpfs(seed_user_files) if FULL_DISK["ready"] else \
        contextlib.nullcontext(seed_user_files)
    markers = tempfile.TemporaryDirectory(prefix="kestime-signal-")
    SHIM["markers"] = markers.name if args.held_exchange else ""
    try:
        with markers, folder as seed, kf.PanelSession(args.devtree, seed=seed, env=fcitx_env(args),
                                                      keep_home=args.keep_home) as session:
            session.wait_engine_ready()
            tally = st.context_cases(session, TESTS, tidy=restore_start)
            ends = end_cases(session)
            passed, failed = tally.passed + ends.passed, tally.failed + ends.failed
            if failed:
                st.print_tail("module log (tail)", session.module_log(), 40)
            failed += st.fcitx_exited(session)
    except kf.SessionError as exc:
        print("FAIL session: %s" % exc)
        passed, failed = 0, 1
    return st.summary(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
