#!/usr/bin/python3
"""End-to-end test of the panel IPC's peer check against a crowded socket
table, in the private fcitx session and a network namespace of the test's
own: another user (uid 65534) holds thousands of loopback connections and
floods the module's port with bare connections while a real symbolpad starts.
The symbol clicked on it reaches the D-Bus client's input context, and fcitx
judges the flood without reading the socket tables, whose cost grows with
every socket on the machine (it reads less than one read of them takes).
Prints "N passed, N failed".

    /usr/bin/python3 ipc_crowd_session_test.py --devtree <build>/fcitx-devtree --symbolpad <build>/symbolpad/symbolpad
        --out-dir <build>/tests/e2e [--preload <sanitizer runtimes>]
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402
from socket_crowd import SocketCrowd, own_network_namespace, table_bytes  # noqa: E402
import symbolpad_session_test as symbolpad_test  # noqa: E402
from symbolpad_session_test import ONE, SYMBOL_ONE, TAB_NUMBERED  # noqa: E402

# Enough rows that one read of the tables is plain in fcitx's reads; few
# enough to be made in a moment.
PAIRS = 3000
FLOOD_THREADS = 4
# The flood has surely reached the module by then.
LEAST_FLOOD = 500

TESTS = st.Cases()
case = TESTS.case


def bytes_read(pid):
    """What the process has read through read() and its kin so far."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


class State(symbolpad_test.State):
    """The symbol panel's steps, and what fcitx had read when the crowd came."""

    def __init__(self, session):
        super().__init__(session)
        self.read_before = 0
        self.table = 0


@case
def symbolpad_started_in_the_crowd_commits_its_click(state):
    started = time.monotonic()
    state.start_panel()
    state.session.click(state.window, *TAB_NUMBERED)
    state.session.click(state.window, *SYMBOL_ONE)
    check_eq(state.wait_for_commit(), ONE, "committed to the client's input context")
    print("symbolpad started and committed in %.1f s" % (time.monotonic() - started))


@case
def the_flood_is_judged_without_reading_the_tables(state):
    read = bytes_read(state.session.fcitx.pid) - state.read_before
    print("fcitx read %d bytes; one read of the tables is %d" % (read, state.table))
    check(read < state.table, "fcitx read %d bytes, a read of the socket tables is %d" % (read, state.table))


def run(session):
    session.wait_engine_ready()
    state = State(session)
    with SocketCrowd(PAIRS, st.ipc_port(session), FLOOD_THREADS) as crowd:
        state.table = table_bytes()
        state.read_before = bytes_read(session.fcitx.pid)
        tally = st.run_cases(TESTS, lambda fn: fn(state))
    # Counted once the flood has ended: it went on all along.
    tally.record("the_flood_reached_the_module", crowd.flooded >= LEAST_FLOOD,
                 "%d connections flooded" % crowd.flooded)
    return st.session_outcome(session, tally)


def main():
    parser = st.arg_parser()
    parser.add_argument("--symbolpad", required=True, help="the symbolpad program")
    args = parser.parse_args()
    symbolpad_test.ARGS = args  # its steps start the panel with these options
    own_network_namespace()
    return st.run_gui_session(args, run)


if __name__ == "__main__":
    sys.exit(main())
