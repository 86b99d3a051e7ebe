#!/usr/bin/python3
"""End-to-end test of fcitx ended while the module starts, as a desktop
session that ends or restarts fcitx right after login does: `fcitx-remote -e`
at moments spread over the start-up thread's loading. Each end must leave
fcitx exiting cleanly, no crash dump, and no start-up work logged after the
module's destroy returned. Many more moments are covered by
src/tests/startup_end_test.cpp; this runs a few on the real fcitx. The other
ends of the start: SIGTERM (a desktop session's logout), and a restart over
D-Bus, after which fcitx must come up again. Then a start-up stuck for good
(the user's dictionary a FIFO nobody writes, as a home folder that no longer
answers) with a key typed meanwhile: the key comes through and so does the end,
by fcitx-remote -e and by SIGTERM, within seconds.
Last, fcitx crashed soon after the module's create and once it is ready: each
crash leaves a core in the session's dump folder that tells what happened.
Prints "N passed, N failed".

    /usr/bin/python3 end_during_start_session_test.py --devtree <build>/fcitx-devtree
"""
import os
import random
import signal
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402

ENDS = 6
SIGTERM_ENDS = 3
DESTROYED = "FcitxRimeDestroy | leave."
CREATED = "FcitxRimeCreate | leave."
STARTUP_BEGUN = "LoadLibrary Before"
# Generous: the module's own bound on waiting for the start-up is 3 s.
END_WITHIN = 60
# A step of the start-up stuck for good holds a key, and the end behind it, for
# 3 s from the step's beginning at most: room for a busy machine, yet below a
# wait of 3 s for the key followed by as long again for the end or its flush.
STUCK_END_WITHIN = 8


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


def end_with_sigterm(session, proc):
    """SIGTERM, as a desktop session's end sends; fcitx's exit code (its own
    handler exits with 1), or the negative signal that killed it."""
    proc.send_signal(signal.SIGTERM)
    try:
        return proc.wait(timeout=END_WITHIN)
    except subprocess.TimeoutExpired:
        raise st.Failure("fcitx did not end within %d s of SIGTERM" % END_WITHIN)


def sanitizer_report(session):
    """The lines of a sanitizer's report in fcitx's output since its last start."""
    with open(session.fcitx_log.name, encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f if "Sanitizer" in line or "runtime error:" in line]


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


def end_stuck_start_after_a_key(session, tally, name, end):
    """fcitx started on a user dictionary that blocks its reader, a key typed
    while the start-up is stuck there, then the end (`end`, as named): the key
    comes back as typed and fcitx ends within a few seconds."""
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
    code = end(session, session.fcitx)
    took = time.monotonic() - began
    ic.pump(0.5)
    found = cores(session)
    # fcitx's own handler of SIGTERM exits with 1.
    clean = code == 0 if end is end_with_remote else code >= 0
    # 0: fcitx leaves the key to the application, as typed.
    tally.record("%s of a stuck start-up after a key" % name,
                 clean and handled == [0] and not found and took < STUCK_END_WITHIN,
                 "exit code %s, the key's answers: %s, crash dumps: %s, the end took %.1f s"
                 % (code, handled, found, took))
    print("%s: the end took %.1f s" % (name, took))
    os.remove(fifo)


def restart_during_start(session, tally, at):
    """fcitx asked over D-Bus to restart `at` s into the start: the module's
    destroy runs, fcitx starts itself again in the same process and must come
    up with the module once more, and end cleanly after."""
    created = session.module_log().count(CREATED)
    session._start_fcitx()
    time.sleep(at)
    try:
        session.im.Restart(timeout=END_WITHIN)
    except dbus.exceptions.DBusException:
        pass  # fcitx may be gone before it answers
    kf._wait_for(lambda: session.module_log().count(CREATED) >= created + 2, END_WITHIN, "fcitx's restart")
    code = end_with_remote(session, session.fcitx)
    found = cores(session)
    tally.record("restart %.3f s into the start" % at, code == 0 and not found,
                 "exit code %s, crash dumps: %s" % (code, found))


def leftover_minidumps(pid):
    prefix = "kestime-%d-" % pid
    for name in os.listdir("/tmp"):
        if name.startswith(prefix):
            os.remove(os.path.join("/tmp", name))


def crash_leaves_a_dump(session, tally, name, signo, ready):
    """fcitx crashed (the signal a fault raises, sent to it): one core in the
    session's dump folder naming the signal and the process, with a backtrace."""
    before = set(cores(session))
    loaded = session.module_log().count(kf.ENGINE_LOADED)
    session._start_fcitx()
    pid = session.fcitx.pid
    if ready:
        session.wait_engine_ready(starts=loaded + 1)
    else:
        # The start-up thread's first line: the module's create, which installs the hook, has run.
        tag = "[Px%04x]" % pid
        kf._wait_for(lambda: any(tag in line and STARTUP_BEGUN in line for line in session.module_log().splitlines()),
                     END_WITHIN, "the module's create")
    session.fcitx.send_signal(signo)
    try:
        code = session.fcitx.wait(timeout=END_WITHIN)
    except subprocess.TimeoutExpired:
        raise st.Failure("fcitx did not end within %d s of signal %d" % (END_WITHIN, signo))
    leftover_minidumps(pid)
    new = sorted(set(cores(session)) - before)
    text = ""
    if len(new) == 1:
        with open(os.path.join(session.path(".cache", "tavrin", "dump", "fcitx-kestime"), new[0]),
                  errors="replace") as f:
            text = f.read()
    told = ("signal: %d\npid: %d\n" % (signo, pid)) in text and "\nbacktrace:\n" in text
    tally.record("a crash (%s) leaves a dump" % name, code == -signo and told,
                 "exit code %s, new cores %s holding:\n%s" % (code, new, text[:400]))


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
            for i in range(SIGTERM_ENDS):
                at = chance.uniform(0, start_s)
                session._start_fcitx()
                time.sleep(at)
                code = end_with_sigterm(session, session.fcitx)
                found, report = cores(session), sanitizer_report(session)
                tally.record("SIGTERM %.3f s into the start" % at, code >= 0 and not found and not report,
                             "exit code %s, crash dumps: %s, sanitizer: %s" % (code, found, report[:3]))
            restart_during_start(session, tally, chance.uniform(0, start_s))
            end_stuck_start_after_a_key(session, tally, "fcitx-remote -e", end_with_remote)
            end_stuck_start_after_a_key(session, tally, "SIGTERM", end_with_sigterm)
            crash_leaves_a_dump(session, tally, "SIGSEGV soon after the module's create", signal.SIGSEGV, False)
            crash_leaves_a_dump(session, tally, "SIGABRT once ready", signal.SIGABRT, True)
            if tally.failed:
                st.print_tail("module log (tail)", session.module_log(), 40)
    except (kf.SessionError, st.Failure) as exc:
        print("FAIL session: %s" % exc)
        tally.failed += 1
    return st.summary(tally.passed, tally.failed)


if __name__ == "__main__":
    sys.exit(main())
