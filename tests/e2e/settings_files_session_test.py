#!/usr/bin/python3
"""The user's settings files in the private headless fcitx session, as the
graphical programs leave them. Before each start a lock file is left empty,
as by a program stopped while it took the lock, beside temporaries of stopped
saves, and the folder and "inputmethod.ini" are made readable by all, as an
earlier version left them. firstrun starts first, with no settings file;
inkpad and prefcenter then answer at once (the failure bound is far below
the lock's 30-second stale time and far above a start). Each takes the lock
over, removes the temporaries and leaves the folder 0700 and the file 0600;
a phrase added in prefcenter's editor (confirmed with Enter) is 0600 too.
Prints "N passed, N failed".

    /usr/bin/python3 settings_files_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <prefcenter> --inkpad <inkpad> --firstrun <firstrun> --out-dir <folder>
        [--click-targets <build>/prefcenter/screenshots/phrase-click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "harness"))
sys.path.insert(0, os.path.join(HERE, "prefcenter"))
import kestime_fcitx as kf  # noqa: E402
import phrase_session_test as phrase  # noqa: E402
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402

# Seconds from the start to the window's line, by the program's own log. A
# start held by the lock waits out its stale time of 30 s first; a plain start
# takes about a second, and a few on a very busy machine. Half the stale time
# lies well between the two.
ANSWER_BOUND = 15.0
QT_LEFTOVER = "inputmethod.ini.LfTxYz"
ABBREVIATION = "mods"
PHRASE = "权限"

TESTS = st.Cases()
case = TESTS.case


def seed_user_files(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")


def folder(session):
    return session.path(".config", "tavrin")


def dead_pid():
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)
    return pid


def leave_a_stopped_start(session, first):
    """What a program stopped while taking the settings lock leaves, in a
    folder readable by all; the settings file is gone at a first start, else
    readable by all."""
    tavrin = folder(session)
    os.chmod(tavrin, 0o755)
    ini = st.settings_file(session)
    if first:
        os.remove(ini)
    else:
        os.chmod(ini, 0o644)
    open(ini + ".lock", "wb").close()
    leftovers = [os.path.join(tavrin, QT_LEFTOVER),
                 os.path.join(tavrin, "usercustom.bin.absent.tmp.%d.0.42" % dead_pid())]
    for path in leftovers:
        with open(path, "wb") as f:
            f.write(b"partial")
    return leftovers


def timed_start(session, argv, output):
    """The program once its window is there, and the seconds from its first
    line to `output` by its own log (None without `output`)."""
    program = session.launch(argv, env={"ASAN_OPTIONS": "detect_leaks=0"})
    took = None
    if output:
        took = st.seconds_from_start(program, output)
        check(took is not None, "%s printed no %r; output:\n%s" % (program.name, output, program.output()[-3000:]))
    program.window(timeout=60)
    return program, took


def start_answers(session, argv, what, output=None, first=False):
    """Starts the program after a stopped start and returns it once its
    window is there; fails past the bound, which a first start (it writes
    every default, each synced to disk) is not held to."""
    leftovers = leave_a_stopped_start(session, first)
    program, took = timed_start(session, argv, output)
    if not first:
        print("  %s answers %.2f s after its start" % (what, took), flush=True)
        check(took < ANSWER_BOUND, "%s answered after %.1f s" % (what, took))
    check(not os.path.exists(st.settings_file(session) + ".lock"), "the empty lock is still there")
    for path in leftovers:
        check(not os.path.exists(path), "%s left" % os.path.basename(path))
    return program


def check_private(session, *files):
    st.wait_for(lambda: os.path.exists(st.settings_file(session)), "the settings file", 30)
    check_eq(st.mode_of(folder(session)), "700", "mode of ~/.config/tavrin")
    for path in (st.settings_file(session),) + files:
        check_eq(st.mode_of(path), "600", "mode of %s" % os.path.basename(path))


# ---------------------------------------------------------------------------
@case
def firstrun_starts_at_once_and_keeps_the_files_private(session):
    program = start_answers(session, [ARGS.firstrun], "firstrun", first=True)
    check_private(session)
    program.stop()


@case
def inkpad_starts_at_once_and_keeps_the_files_private(session):
    program = start_answers(session, [ARGS.inkpad], "inkpad", output="main | inkpad window shown")
    check_private(session)
    program.stop()


@case
def prefcenter_starts_at_once_and_a_phrase_is_private(session):
    program = start_answers(session, [ARGS.prefcenter], "prefcenter", output="openMainWindow | window shown")
    check_private(session)
    app = phrase.Settings(session, ARGS.prefcenter, program=program)
    editor = app.type_a_phrase(phrase.read_click_targets(ARGS.click_targets), ABBREVIATION, PHRASE)
    # Enter confirms, as 确定 does.
    session.key("Return")
    path = phrase.phrase_file(session)
    expected = b"\xff\xfe" + ("%s=1,%s\n" % (ABBREVIATION, PHRASE)).encode("utf-16-le")
    st.wait_for(lambda: phrase.file_bytes(path) == expected, "the phrase in the file", 30)
    kf._wait_for(lambda: editor not in session.windows_of(program.pid), 30, "the editor closed")
    check_private(session, path)
    program.stop()


def run(session):
    session.wait_engine_ready()
    tally = st.run_cases(TESTS, lambda fn: fn(session))
    if tally.failed:
        for name in ("firstrun", "inkpad", "prefcenter"):
            logs = os.path.join(session.run_dir or "", "logs")
            for log in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
                if log.startswith(name):
                    with open(os.path.join(logs, log), errors="replace") as f:
                        st.print_tail("%s output" % log, f.read(), 20)
    return tally.passed, tally.failed + st.fcitx_exited(session)


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--prefcenter", required=True, help="the prefcenter program")
    parser.add_argument("--inkpad", required=True, help="the inkpad program")
    parser.add_argument("--firstrun", required=True, help="the firstrun program")
    parser.add_argument("--click-targets", default="", help="points measured by the offscreen test")
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out_dir, exist_ok=True)
    return st.run_gui_session(ARGS, run, seed=seed_user_files)


if __name__ == "__main__":
    sys.exit(main())
