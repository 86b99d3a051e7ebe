#!/usr/bin/python3
"""End-to-end test: a real fcitx daemon, headless, loads the build tree's
Kestime module from user add-on folders; a D-Bus client types into an input
context as a toolkit front end would. Prints "N passed, N failed".

    /usr/bin/python3 test_e2e.py --devtree <build>/fcitx-devtree [--grpc-python <build>/ime_grpc/python]
"""
import argparse
import configparser
import os
import queue
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kestime_fcitx as kf  # noqa: E402

# Custom phrase seeded into "usercustom.bin": abbreviation, position, text.
CUSTOM_ABBR = "kst"
CUSTOM_TEXT = "塔文输入法"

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


def seed_user_files(home):
    tavrin = os.path.join(home, ".config", "tavrin")
    # The settings programs write their defaults with Ctrl+Alt; the module
    # rewrites them to Ctrl+Shift and registers those.
    with open(os.path.join(tavrin, "inputmethod.ini"), "w", encoding="utf-8") as f:
        f.write("[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n"
                "[shortcut]\ninput_engine_enable=true\ninput_engine_value=Ctrl+Alt+X\nexchange_handle=1\n")
    line = "%s=1,%s\n" % (CUSTOM_ABBR, CUSTOM_TEXT)
    with open(os.path.join(tavrin, "usercustom.bin"), "wb") as f:
        f.write(b"\xff\xfe" + line.encode("utf-16-le"))


def settings(session):
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(session.path(".config", "tavrin", "inputmethod.ini"), encoding="utf-8")
    return parser


def commit_of(ic, keys, choose):
    ic.type(keys)
    ic.key(choose)
    return ic.take_commits()


# ---------------------------------------------------------------------------
@case
def module_is_current_input_method(session, ic):
    check_eq(session.current_im(), "kestime", "current input method")


@case
def nihao_space_commits_nihao(session, ic):
    ic.type("nihao")
    check_eq(ic.preedit, "ni'hao", "preedit")
    check(ic.candidates and ic.candidates[0] == "你好", "first candidate of nihao: %r" % ic.candidates)
    check_eq(ic.take_commits(), "", "nothing committed before the choice")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "committed text")
    check_eq(ic.preedit, "", "preedit after the commit")


@case
def digit_chooses_candidate(session, ic):
    # One syllable: every candidate covers the whole input.
    for digit in (2, 5):
        ic.type("shi")
        cands = list(ic.candidates)
        check(len(cands) >= digit, "at least %d candidates: %r" % (digit, cands))
        ic.key(ord(str(digit)))
        check_eq(ic.take_commits(), cands[digit - 1], "digit %d commits candidate %d" % (digit, digit))
        check_eq(ic.preedit, "", "input cleared after the choice")


@case
def partial_choice_then_rest(session, ic):
    ic.type("nihaoshijie")
    cands = list(ic.candidates)
    check("你好" in cands, "the partial word 你好 is offered: %r" % cands)
    ic.key(ord(str(cands.index("你好") + 1)))
    check_eq(ic.take_commits(), "", "a partial choice commits nothing yet")
    check(ic.preedit.startswith("你好"), "the chosen part leads the preedit: %r" % ic.preedit)
    check("世界" in ic.candidates, "the rest is converted: %r" % ic.candidates)
    ic.key(ord(str(ic.candidates.index("世界") + 1)))
    check_eq(ic.take_commits(), "你好世界", "the whole text commits once the rest is chosen")


@case
def paging_keys_turn_pages(session, ic):
    ic.type("shi")
    first = list(ic.candidates)
    check(len(first) == 5, "a page holds the candidate count (5): %r" % first)
    ic.key(kf.KEY_PAGE_DOWN)
    second = list(ic.candidates)
    check(second and second != first, "Page Down shows another page: %r" % second)
    ic.key(kf.KEY_PAGE_UP)
    check_eq(ic.candidates, first, "Page Up returns to the first page")
    ic.key(ord("="))
    check_eq(ic.candidates, second, "'=' turns the page as well")
    ic.key(ord("-"))
    check_eq(ic.candidates, first, "'-' turns back")
    ic.key(0xFF1B)  # Escape clears the input
    check_eq(ic.take_commits(), "", "nothing committed while paging")


@case
def shift_commits_letters(session, ic):
    ic.type("nihao")
    ic.key(kf.KEY_SHIFT_L)
    check_eq(ic.take_commits(), "nihao", "Shift commits the typed letters")
    check_eq(ic.preedit, "", "input cleared")


@case
def return_commits_letters(session, ic):
    ic.type("shijie")
    ic.key(kf.KEY_RETURN)
    check_eq(ic.take_commits(), "shijie", "Return commits the typed letters")


@case
def ctrl_keys_reach_the_application(session, ic):
    check(not ic.key(ord("a"), kf.STATE_CTRL), "Ctrl+A is not consumed")
    check_eq(ic.preedit, "", "no input started by Ctrl+A")


@case
def keys_without_input_reach_the_application(session, ic):
    check(not ic.key(kf.KEY_RETURN), "Return without input is not consumed")
    check(not ic.key(kf.KEY_SPACE), "space without input is not consumed")


@case
def seeded_custom_phrase(session, ic):
    ic.type(CUSTOM_ABBR)
    check(CUSTOM_TEXT in ic.candidates, "custom phrase offered for %s: %r" % (CUSTOM_ABBR, ic.candidates))
    ic.key(ord(str(ic.candidates.index(CUSTOM_TEXT) + 1)))
    check_eq(ic.take_commits(), CUSTOM_TEXT, "custom phrase committed")


@case
def hotkey_text_rewritten_to_ctrl_shift(session, ic):
    check_eq(settings(session).get("shortcut", "input_engine_value"), "Ctrl+Shift+X",
             "Ctrl+Alt+X rewritten in inputmethod.ini")


@case
def ctrl_shift_x_switches_to_wubi(session, ic):
    ic.key(ord("X"), kf.STATE_CTRL | kf.STATE_SHIFT)
    try:
        check_eq(settings(session).get("common", "input_mode"), "2", "inputmethod.ini input_mode after Ctrl+Shift+X")
        ic.type("wqvb")
        check(ic.candidates and ic.candidates[0] == "你好", "wubi wqvb offers 你好: %r" % ic.candidates)
        ic.key(kf.KEY_SPACE)
        check_eq(ic.take_commits(), "你好", "wubi code commits its word")
    finally:
        ic.key(0xFF1B)
        ic.take_commits()
        ic.key(ord("X"), kf.STATE_CTRL | kf.STATE_SHIFT)
    check_eq(settings(session).get("common", "input_mode"), "1", "the hotkey switches back to pinyin")
    ic.type("nihao")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "pinyin again after switching back")


def set_setting(session, section, key, value):
    path = session.path(".config", "tavrin", "inputmethod.ini")
    parser = settings(session)
    if not parser.has_section(section):
        parser.add_section(section)
    parser.set(section, key, value)
    with open(path, "w", encoding="utf-8") as f:
        parser.write(f, space_around_delimiters=False)


@case
def english_mode_from_the_settings_file(session, ic):
    # The settings programs write the file; every input reset reloads it.
    set_setting(session, "common", "enzh", "2")
    try:
        ic.reset()
        check(not ic.key(ord("n")), "in English mode keys reach the application")
        check_eq(ic.preedit, "", "no preedit in English mode")
    finally:
        set_setting(session, "common", "enzh", "1")
        ic.reset()
    ic.type("nihao")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "Chinese again after the next reset")


@case
def keyboard_layout_input_method_bypasses_module(session, ic):
    session.set_current_im("fcitx-keyboard-us")
    try:
        ic.pump(0.2)
        check(not ic.key(ord("n")), "keys pass through with the keyboard layout")
        check_eq(ic.preedit, "", "no preedit with the keyboard layout")
    finally:
        session.set_current_im("kestime")
        ic.pump(0.2)
    ic.type("nihao")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "typing works again after switching back")


@case
def symbol_panel_commit_reaches_fcitx(session, ic):
    grpc_dir = ARGS.grpc_python
    if not grpc_dir or not os.path.isfile(os.path.join(grpc_dir, "ime_pb2.py")):
        raise Skip("no generated Python classes of ime.proto")
    sys.path.insert(0, grpc_dir)
    import grpc
    import ime_pb2
    import ime_pb2_grpc
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(session.path(".config", "tavrin", "server.ini"))
    port = ini.getint("ServerPort", "port")
    # The commit arrives on a dispatch thread and must reach fcitx through
    # its main thread: an input reset first makes this input method current.
    ic.reset()
    channel = grpc.insecure_channel("127.0.0.1:%d" % port)
    outgoing = queue.Queue()
    call = ime_pb2_grpc.ImeStub(channel).createRec(iter(outgoing.get, None), timeout=30)
    outgoing.put(ime_pb2.ImeParam(clientname="symbolpad", command="login"))
    message = ime_pb2.ImeParam(clientname="symbolpad", command="commit")
    message.params["str"] = "★"
    outgoing.put(message)
    deadline = time.monotonic() + 10
    while not ic.commits and time.monotonic() < deadline:
        ic.pump(0.05)
    outgoing.put(None)
    call.cancel()
    channel.close()
    check_eq(ic.take_commits(), "★", "symbol committed through the panel IPC")


class Skip(Exception):
    pass


def run(session):
    passed = failed = skipped = 0
    for fn in TESTS:
        ic = session.new_context(fn.__name__)
        try:
            fn(session, ic)
            print("PASS %s" % fn.__name__)
            passed += 1
        except Skip as skip:
            print("SKIP %s: %s" % (fn.__name__, skip))
            skipped += 1
        except Exception as exc:  # a failed check or a D-Bus error
            print("FAIL %s: %s" % (fn.__name__, exc))
            if not isinstance(exc, Failure):
                traceback.print_exc()
            failed += 1
        finally:
            try:
                ic.key(0xFF1B)  # leave no input behind for the next case
                ic.ic.DestroyIC()
            except Exception:
                pass
    return passed, failed, skipped


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--grpc-python", default="")
    parser.add_argument("--keep-home", action="store_true")
    parser.add_argument("--preload", default="", help="LD_PRELOAD for fcitx (sanitizer runtime)")
    ARGS = parser.parse_args()
    env = {}
    if ARGS.preload:
        env = {"LD_PRELOAD": ARGS.preload, "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    try:
        with kf.FcitxSession(ARGS.devtree, seed=seed_user_files, env=env, keep_home=ARGS.keep_home) as session:
            session.wait_engine_ready()
            passed, failed, skipped = run(session)
            if failed:
                print("--- module log (tail) ---")
                print("\n".join(session.module_log().splitlines()[-40:]))
            alive = session.fcitx.poll() is None
            if not alive:
                print("FAIL fcitx exited with %s" % session.fcitx.returncode)
                failed += 1
    except kf.SessionError as exc:
        print("FAIL session: %s" % exc)
        passed, failed, skipped = 0, 1, 0
    print("%d passed, %d failed%s" % (passed, failed, (", %d skipped" % skipped) if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
