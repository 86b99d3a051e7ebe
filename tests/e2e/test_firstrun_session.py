#!/usr/bin/python3
"""End-to-end test of the first-run wizard: firstrun runs in the private
headless fcitx session with the module, its window is driven with xdotool
(五笔, 下一步 three times, 完成), and after an input reset the module types
wubi: "wqvb" commits 你好. The finish page is saved into the build tree.
Prints "N passed, N failed".

    /usr/bin/python3 test_firstrun_session.py --devtree <build>/fcitx-devtree --firstrun <build>/firstrun/firstrun
        --out-dir <build>/tests/e2e [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import argparse
import configparser
import os
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kestime_fcitx as kf  # noqa: E402

WINDOW_SIZE = (560, 380)
# Window-local click points (firstrun/README.md).
WUBI = (280, 102)
NEXT = (505, 357)
FINISH = (505, 357)
FINISH_PICTURE = "firstrun_finish.png"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_eq(actual, expected, what):
    if actual != expected:
        raise Failure("%s: expected %r, got %r" % (what, expected, actual))


def seed_user_files(home):
    # Pinyin before the wizard, so wubi afterwards is the wizard's doing.
    with open(os.path.join(home, ".config", "tavrin", "inputmethod.ini"), "w", encoding="utf-8") as f:
        f.write("[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")


def input_mode(session):
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(session.path(".config", "tavrin", "inputmethod.ini"), encoding="utf-8")
    return parser.get("common", "input_mode", fallback=None)


def steps(session):
    """(name, callable) in order; each raises Failure when its check fails."""
    state = {}

    def pinyin_before_the_wizard():
        check_eq(input_mode(session), "1", "input_mode before the wizard")
        ic = state["ic"] = session.new_context("firstrun-e2e")
        ic.type("wqvb")
        ic.key(kf.KEY_SPACE)
        committed = ic.take_commits()
        ic.key(0xFF1B)
        ic.take_commits()
        check(committed != "你好", "pinyin already commits 你好 for wqvb")

    def window_is_centred():
        # Leaks are the offscreen tests' business; the X11 plugin keeps its own to the end.
        program = state["program"] = session.launch([ARGS.firstrun], env={"ASAN_OPTIONS": "detect_leaks=0"})
        window = state["window"] = program.window()
        x, y, w, h = session.window_geometry(window)
        check_eq((w, h), WINDOW_SIZE, "window size")
        screen = kf.GUI_SCREEN_SIZE
        check_eq((x, y), ((screen[0] - w) // 2, (screen[1] - h) // 2), "window position")

    def wubi_then_next_three_times():
        window = state["window"]
        session.click_and_wait_for_change(window, *WUBI)
        for _ in range(3):
            session.click_and_wait_for_change(window, *NEXT)

    def finish_page_screenshot():
        path = session.screenshot(os.path.join(ARGS.out_dir, FINISH_PICTURE), state["window"])
        size = subprocess.run(["identify", "-format", "%wx%h", path], stdout=subprocess.PIPE).stdout.decode()
        check_eq(size, "%dx%d" % WINDOW_SIZE, "finish page screenshot size")

    def finish_writes_wubi_and_ends():
        program = state["program"]
        session.click(state["window"], *FINISH)
        check_eq(program.wait(60), 0, "exit code of firstrun")
        check_eq(input_mode(session), "2", "input_mode after 完成")

    def wqvb_commits_nihao_after_a_reset():
        ic = state["ic"]
        # The module reads "inputmethod.ini" again at every input reset.
        ic.focus_out()
        ic.focus_in()
        ic.reset()
        ic.type("wqvb")
        check(ic.candidates and ic.candidates[0] == "你好", "wubi wqvb offers 你好 first: %r" % ic.candidates)
        ic.key(kf.KEY_SPACE)
        check_eq(ic.take_commits(), "你好", "committed text")
        check_eq(ic.preedit, "", "preedit after the commit")

    return [(fn.__name__, fn) for fn in (pinyin_before_the_wizard, window_is_centred, wubi_then_next_three_times,
                                         finish_page_screenshot, finish_writes_wubi_and_ends,
                                         wqvb_commits_nihao_after_a_reset)], state


def run(session):
    passed = failed = 0
    cases, state = steps(session)
    for name, fn in cases:
        try:
            fn()
            print("PASS %s" % name)
            passed += 1
        except Exception as exc:  # a failed check or a session error
            print("FAIL %s: %s" % (name, exc))
            if not isinstance(exc, Failure):
                traceback.print_exc()
            failed += 1
            break  # each step needs the one before
    if failed:
        if "program" in state:
            print("--- firstrun output ---\n" + state["program"].output())
        print("--- module log (tail) ---\n" + "\n".join(session.module_log().splitlines()[-40:]))
    return passed, failed + len(cases) - passed - failed


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--firstrun", required=True, help="the firstrun program")
    parser.add_argument("--out-dir", required=True, help="folder of the screenshot (in the build tree)")
    parser.add_argument("--preload", default="", help="sanitizer runtimes, preloaded first")
    parser.add_argument("--nss-wrapper", default=None, help="libnss_wrapper.so")
    parser.add_argument("--keep-home", action="store_true")
    ARGS = parser.parse_args()
    env = {}
    if ARGS.preload:
        env = {"LD_PRELOAD": ARGS.preload, "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    try:
        with kf.FcitxSession(ARGS.devtree, seed=seed_user_files, env=env, keep_home=ARGS.keep_home,
                             screen_size=kf.GUI_SCREEN_SIZE, sanitizer_preload=ARGS.preload,
                             nss_wrapper=ARGS.nss_wrapper) as session:
            session.wait_engine_ready()
            passed, failed = run(session)
            if session.fcitx.poll() is not None:
                print("FAIL fcitx exited with %s" % session.fcitx.returncode)
                failed += 1
    except Exception as exc:  # the session did not start
        print("FAIL session: %s" % exc)
        traceback.print_exc()
        passed, failed = 0, 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
