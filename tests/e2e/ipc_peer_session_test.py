#!/usr/bin/python3
"""End-to-end test of who may talk to the module's panel IPC, in the private
headless fcitx session: a panel client commits a symbol (as "symbolpad") and
sends a Return (as "SpecificHwr" with "fake_enter"), once as the user's own
program and then as programs the module must refuse: another user's plain
connection, another user's socket bound to the machine's network address at
the server's own port (which shares both port numbers with the server's
accepted end of it), and the user's own socket from that address. A D-Bus
client holds fcitx's input focus and an xev window the keyboard focus; a
refused client reaches neither. Prints "N passed, N failed".

    /usr/bin/python3 ipc_peer_session_test.py --devtree <build>/fcitx-devtree --testclient <ime_ipc_testclient>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import Skip, check, check_eq  # noqa: E402

NOBODY = 65534
SYMBOL = "★"
# The test client's exit code when the machine has no network address.
NO_NETWORK_ADDRESS = 3
# How the test client reports a refusal: the server ended the call (gRPC's
# PERMISSION_DENIED) or closed the connection unanswered.
REFUSALS = ("status 7 peer refused", "refused at connection")


def refusals_in(out):
    return sum(out.count(refusal) for refusal in REFUSALS)

# name, uid (None: the user's own), source of the client's socket, served
CASES = [
    ("own panel", None, None, True),
    ("another user", NOBODY, None, False),
    ("another user at the server's port from the network address", NOBODY, "network", False),
    ("own program from the network address", None, "network", False),
]



def run_client(session, uid, via, name, lines):
    """The test client logs in as `name` and sends `lines`; returns its output."""
    argv = [ARGS.testclient, "--port", str(session.ipc_port())]
    if via:
        argv += ["--via", via]
    argv.append(name)
    if uid is not None:
        argv = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"] + argv
    done = subprocess.run(argv, input="\n".join(lines) + "\n", stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=60, env=session._env())
    if done.returncode == NO_NETWORK_ADDRESS:
        raise Skip("no network address on this machine")
    return done.stdout


def received(ic, keys, seconds):
    """What reached the input context and the focused window within `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not (ic.commits and "Return" in keys.keys()):
        ic.pump(0.05)
    return ic.take_commits(), "Return" in keys.keys()


def run_case(session, keys, ic, uid, via, served):
    refusals = session.module_log().count("refused")
    keys.take_focus()
    ic.reset()  # the module takes a panel's commit while it is the current input method
    seen = len(keys.keys())
    out = run_client(session, uid, via, "symbolpad", ["commit str=%s" % SYMBOL])
    out += run_client(session, uid, via, "SpecificHwr", ["commit str=fake_enter"])
    commits = ic.take_commits()
    more, _ = received(ic, keys, 10 if served else 3)
    commits += more
    returned = "Return" in keys.keys()[seen:]
    if served:
        check_eq(commits, SYMBOL, "the symbol committed into the focused context")
        check(returned, "the focused window received a Return")
        check_eq(refusals_in(out), 0, "the client was served:\n%s" % out)
    else:
        check_eq(commits, "", "nothing committed by a refused client")
        check(not returned, "no Return reached the focused window")
        check_eq(refusals_in(out), 2, "both calls refused:\n%s" % out)
        # Refusals close together are logged as a count at the end of the
        # (one-second) interval; a loaded machine may be slow to get there.
        deadline = time.monotonic() + 30
        while session.module_log().count("refused") < refusals + 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        check(session.module_log().count("refused") >= refusals + 2, "the refusals are in the module's log")


def main():
    global ARGS
    parser = st.arg_parser(gui=False)
    parser.add_argument("--testclient", required=True, help="ime_ipc_testclient")
    ARGS = parser.parse_args()

    def body():
        with kf.FcitxSession(ARGS.devtree, env=st.fcitx_env(ARGS.preload), keep_home=ARGS.keep_home) as session:
            session.wait_engine_ready()
            keys = session.key_recorder()
            ic = session.new_context("ipc-peer-e2e")
            cases = []
            for name, uid, via, served in CASES:
                def case(name=name, uid=uid, via=via, served=served):
                    run_case(session, keys, ic, uid, via, served)
                case.__name__ = name.replace(" ", "_").replace("'", "")
                cases.append(case)
            tally = st.run_cases(cases, lambda fn: fn())
            return st.session_outcome(session, tally)

    return st.run_main(body)


if __name__ == "__main__":
    sys.exit(main())
