#!/usr/bin/python3
"""End-to-end test of keys typed while the module starts slowly, in a real
headless fcitx: the engine's main dictionary is read from a slow disk (a
preloaded shim, slow_user_files.c, gives its reads 8 KB at a time, each after a
wait), or opening it is a long computation in one call, or one starved of the
CPU on a busy machine. Each way the start goes on for longer than the module's
bound on a start-up that makes no progress. Keys typed right after fcitx comes up are held while the start goes
on, then converted and committed in order. The end of fcitx is not held by
such a start: a desktop session's SIGTERM lets a held key go as typed at once,
and `fcitx-remote -e` stops the loading at its next piece read, so that the
module's end releases the engine instead of leaving it to the start-up.
Prints "N passed, N failed".

    /usr/bin/python3 slow_start_session_test.py --devtree <build>/fcitx-devtree \\
        --shim <build>/tests/e2e/libslow_user_files.so
"""
import os
import signal
import sys

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402

TESTS = st.Cases()
case = TESTS.case

# Two words, each chosen with the space key.
TYPED = "nihao shijie "
COMMITTED = "你好世界"
# Far above a slow start on a busy machine: only keys never answered exceed it.
ANSWERED_WITHIN = 180


def slow_start_env(args, disk):
    """fcitx's environment: the sanitizer runtimes, then the shim slowing the
    main dictionary as `disk` says."""
    env = st.fcitx_env(args.preload)
    env["LD_PRELOAD"] = ":".join(p for p in (env.get("LD_PRELOAD"), os.path.abspath(args.shim)) if p)
    env["KESTIME_SLOW_READ_FILES"] = "ime.lit"
    env.update(disk)
    return env


def type_without_waiting(ic, typed=TYPED):
    """Presses and releases each key typed, as an application sends them while
    fcitx is busy: not waiting for fcitx's answers, which come only once the
    module lets the first key go. The presses' answers, in order."""
    answers = []

    def send(keyval, release):
        def answered(reply):
            answers.append((release, int(reply)))

        def failed(error):
            answers.append((release, str(error)))
        ic.ic.ProcessKeyEvent(dbus.UInt32(keyval), dbus.UInt32(0), dbus.UInt32(0), dbus.Int32(release),
                              dbus.UInt32(0), reply_handler=answered, error_handler=failed,
                              timeout=ANSWERED_WITHIN)

    for ch in typed:
        send(ord(ch), 0)
        send(ord(ch), 1)
    return answers


def presses(ic, answers, typed=TYPED):
    """The presses' answers once all have come."""
    st.wait_for(lambda: ic.pump(0.1) or len(answers) == 2 * len(typed), "fcitx's answers to the keys",
                ANSWERED_WITHIN)
    ic.pump(0.5)
    return [answer for release, answer in answers if release == 0]


def first_key_during_start(session, pid, starts):
    """The first key of process `pid` reached the module before its engine was loaded."""
    session.wait_engine_ready(starts=starts)
    mine = session.module_log_of(pid)
    key = next((i for i, line in enumerate(mine) if "FcitxRimeDoInputReal |" in line), None)
    loaded = next((i for i, line in enumerate(mine) if kf.ENGINE_LOADED in line), None)
    return key is not None and loaded is not None and key < loaded


def keys_during_a_slow_start(session, args, disk):
    """Keys typed right after fcitx comes up on a main dictionary slowed as
    `disk` says: converted and committed in order once it is loaded."""
    loaded = session.module_log().count(kf.ENGINE_LOADED)
    session.end_fcitx()
    session.extra_env = slow_start_env(args, disk)
    session._start_fcitx()
    ic = session.new_context("slow-start")
    pressed = presses(ic, type_without_waiting(ic))
    committed = ic.take_commits()
    st.check_eq(pressed, [1] * len(TYPED), "fcitx's answers to the presses (1: the module took the key)")
    st.check_eq(committed, COMMITTED, "text committed")
    st.check(first_key_during_start(session, session.fcitx.pid, loaded + 1), "the keys came while the engine loaded")


# The build tree's main dictionary (1 MB) in 8 KB reads of 50 ms takes over
# 6 s; its opening in 4.5 s of the start-up thread's CPU: each is past the
# bound of 3 s without progress, also on an idle machine.
@case
def keys_during_slow_reads_are_converted(session, args):
    keys_during_a_slow_start(session, args, {"KESTIME_SLOW_READ_MS": "50"})


@case
def keys_during_a_long_computation_in_one_call_are_converted(session, args):
    keys_during_a_slow_start(session, args, {"KESTIME_BUSY_OPEN_MS": "4500"})


# Opening it takes 5 s on a machine too busy to give the start-up thread a
# CPU for more than a few milliseconds in 3 s: it waits to run, it is not stuck.
@case
def keys_during_a_start_starved_of_the_cpu_are_converted(session, args):
    keys_during_a_slow_start(session, args, {"KESTIME_STARVED_OPEN_MS": "5000"})


def start_slowed_for_a_minute(session, args):
    """fcitx started on a main dictionary that takes a minute to read."""
    session.end_fcitx()
    session.extra_env = slow_start_env(args, {"KESTIME_SLOW_READ_MS": "500"})
    session._start_fcitx()
    st.wait_for(lambda: any("ime.lit" in line for line in session.module_log_of(session.fcitx.pid)),
                "the main dictionary's loading")


@case
def sigterm_while_a_key_waits(session, args):
    """SIGTERM (a desktop session's end) while a key waits for a slow start:
    the key goes as typed, and fcitx ends without a crash."""
    start_slowed_for_a_minute(session, args)
    ic = session.new_context("slow-start-end")
    answers = type_without_waiting(ic, "n")
    st.wait_for(lambda: any("FcitxRimeDoInputReal |" in line
                            for line in session.module_log_of(session.fcitx.pid)),
                "the key to reach the module")
    code = session.end_fcitx(signal.SIGTERM, timeout=ANSWERED_WITHIN)
    st.check(code >= 0, "fcitx ended by its SIGTERM handler, not by a crash: exit code %s" % code)
    st.check_eq(presses(ic, answers, "n"), [0], "the waiting key's answer (0: as typed)")


@case
def remote_end_inside_a_slow_read(session, args):
    """`fcitx-remote -e` while the main dictionary is read slowly: the loading
    stops at its next piece, and the module's end releases the engine."""
    start_slowed_for_a_minute(session, args)
    code = session.end_fcitx_remotely(timeout=ANSWERED_WITHIN)
    log = "\n".join(session.module_log_of(session.fcitx.pid))
    st.check_eq(code, 0, "fcitx's exit code")
    st.check("start-up stopped at a resource" in log, "the loading stopped inside the main dictionary")
    st.check("the engine is left to it" not in log, "the end waited for the loading to stop")
    st.check("FcitxRimeDestroy | leave." in log, "the module's destroy returned")


def main():
    parser = st.arg_parser(gui=False)
    parser.add_argument("--shim", required=True, help="the built slow_user_files shared object")
    args = parser.parse_args()

    def body():
        with kf.FcitxSession(args.devtree, env=st.fcitx_env(args.preload), keep_home=args.keep_home) as session:
            session.wait_engine_ready()
            tally = st.run_cases(TESTS, lambda fn: fn(session, args))
            if tally.failed:
                st.print_tail("module log (tail)", session.module_log(), 40)
            return tally.passed, tally.failed
    return st.run_main(body)


if __name__ == "__main__":
    sys.exit(main())
