#!/usr/bin/python3
"""End-to-end test of fcitx ended while the module starts, as a desktop
session that ends or restarts fcitx right after login does: `fcitx-remote -e`
at moments spread over the start-up thread's loading. Each end must leave
fcitx exiting cleanly, no crash dump, and no start-up work logged after the
module's destroy returned. Many more moments are covered by
src/tests/startup_end_test.cpp; this runs a few on the real fcitx. Last, a
start-up stuck for good (the user's dictionary a FIFO nobody writes, as a home
folder that no longer answers) with a key typed meanwhile: the key comes
through and so does the end.
Prints "N passed, N failed".

    /usr/bin/python3 end_during_start_session_test.py --devtree <build>/fcitx-devtree
"""
import os
import random
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402

ENDS = 6
DESTROYED = "FcitxRimeDestroy | leave."
# Generous: the module's own bound on waiting for the start-up is 3 s.
END_WITHIN = 60


def end_with_remote(session, proc):
    """`fcitx-remote -e` until fcitx has ended (a very early one finds no fcitx
    to ask yet); its exit code."""
    env = session._env()
    deadline = time.monotonic() + END_WITHIN
    while time.monotonic() < deadline:
        subprocess.call(["fcitx-remote", "-e"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return proc.wait(timeout=2)
        except subprocess.TimeoutExpired:
            pass
    raise st.Failure("fcitx did not end within %d s of fcitx-remote -e" % END_WITHIN)


def startup_after_destroy(log, pid):
    """The start-up lines of process `pid` logged after its destroy returned."""
    mine = [line for line in log.splitlines() if "[Px%x]" % pid in line]
    for i, line in enumerate(mine):
        if DESTROYED in line:
            return [later for later in mine[i + 1:] if "threadFunc |" in later]
    return []


def cores(session):
    folder = session.path(".cache", "tavrin", "dump", "fcitx-kestime")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def engine_created(session):
    return session.module_log().count("threadFunc | e.Init   ret:0")


def end_stuck_start_after_a_key(session, tally):
    """fcitx started on a user dictionary that blocks its reader, a key typed
    while the start-up is stuck there, then fcitx-remote -e."""
    fifo = session.path(".config", "tavrin", "userdict.bin")
    if os.path.lexists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    created = engine_created(session)
    session._start_fcitx()
    kf._wait_for(lambda: engine_created(session) > created, END_WITHIN, "the engine's creation")
    ic = kf.InputContext(session, "stuck-start")
    # Not waited for: fcitx answers only once the module lets the key go.
    handled = []
    ic.ic.ProcessKeyEvent(dbus.UInt32(ord("a")), dbus.UInt32(0), dbus.UInt32(0), dbus.Int32(0), dbus.UInt32(0),
                          reply_handler=lambda reply: handled.append(int(reply)),
                          error_handler=lambda error: handled.append(str(error)))
    ic.pump(0.5)
    began = time.monotonic()
    code = end_with_remote(session, session.fcitx)
    ic.pump(0.5)
    found = cores(session)
    # 0: fcitx leaves the key to the application, as typed.
    tally.record("end of a stuck start-up after a key", code == 0 and handled == [0] and not found,
                 "exit code %s, the key's answers: %s, crash dumps: %s" % (code, handled, found))
    print("the end took %.1f s" % (time.monotonic() - began))


def main():
    args = st.arg_parser(gui=False).parse_args()
    tally = st.Tally()
    try:
        with kf.FcitxSession(args.devtree, env=st.fcitx_env(args.preload), keep_home=args.keep_home) as session:
            session.wait_engine_ready()
            session.end_fcitx()
            # How long the start-up takes here, once fcitx is on the bus.
            session._start_fcitx()
            began = time.monotonic()
            session.wait_engine_ready(starts=2)
            start_s = time.monotonic() - began
            end_with_remote(session, session.fcitx)
            seed = random.randrange(1 << 30)
            chance = random.Random(seed)
            print("start-up %.3f s, seed %d" % (start_s, seed))
            for i in range(ENDS):
                at = 0.0 if i == 0 else chance.uniform(0, start_s)
                session._start_fcitx()
                time.sleep(at)
                code = end_with_remote(session, session.fcitx)
                late = startup_after_destroy(session.module_log(), session.fcitx.pid)
                found = cores(session)
                tally.record("end %.3f s into the start" % at, code == 0 and not late and not found,
                             "exit code %s, start-up after the destroy: %s, crash dumps: %s" % (code, late, found))
            end_stuck_start_after_a_key(session, tally)
            if tally.failed:
                st.print_tail("module log (tail)", session.module_log(), 40)
    except (kf.SessionError, st.Failure) as exc:
        print("FAIL session: %s" % exc)
        tally.failed += 1
    return st.summary(tally.passed, tally.failed)


if __name__ == "__main__":
    sys.exit(main())
