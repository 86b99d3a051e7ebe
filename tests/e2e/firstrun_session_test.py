#!/usr/bin/python3
"""End-to-end test of the first-run wizard: firstrun runs in the private
headless fcitx session with the module, its window is driven with xdotool
(五笔, 下一步 three times, 完成), and after an input reset the module types
wubi: "wqvb" commits 你好. The finish page is saved into the build tree.
Prints "N passed, N failed".

    /usr/bin/python3 firstrun_session_test.py --devtree <build>/fcitx-devtree --firstrun <build>/firstrun/firstrun
        --out-dir <build>/tests/e2e [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402

WINDOW_SIZE = (560, 380)
# Window-local click points (firstrun/README.md).
WUBI = (280, 102)
NEXT = (505, 357)
FINISH = (505, 357)
FINISH_PICTURE = "firstrun_finish.png"


def seed_user_files(home):
    # Pinyin before the wizard, so wubi afterwards is the wizard's doing.
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")


def input_mode(session):
    return st.read_settings(session).get("common", "input_mode", fallback=None)


def steps(session):
    """The steps in order; each raises Failure when its check fails."""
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
        check_eq(st.image_size(path), "%dx%d" % WINDOW_SIZE, "finish page screenshot size")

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

    return [pinyin_before_the_wizard, window_is_centred, wubi_then_next_three_times, finish_page_screenshot,
            finish_writes_wubi_and_ends, wqvb_commits_nihao_after_a_reset], state


def run(session):
    session.wait_engine_ready()
    cases, state = steps(session)
    # Each step needs the one before: the first failure ends the run, and the
    # steps not run count as failed.
    tally = st.run_cases(cases, lambda fn: fn(), stop_on_failure=True)
    if tally.failed:
        if "program" in state:
            print("--- firstrun output ---\n" + state["program"].output())
        st.print_tail("module log (tail)", session.module_log(), 40)
    return tally.passed, len(cases) - tally.passed + st.fcitx_exited(session)


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--firstrun", required=True, help="the firstrun program")
    ARGS = parser.parse_args()
    return st.run_gui_session(ARGS, run, seed=seed_user_files)


if __name__ == "__main__":
    sys.exit(main())
