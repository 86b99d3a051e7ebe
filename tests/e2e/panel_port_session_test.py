#!/usr/bin/python3
"""End-to-end test of the panels' way to the module after fcitx started on a
full config folder: ~/.config/tavrin is a small file system of its own (needs
root), holding the last session's "server.ini", and is full when fcitx starts.
The port file keeps the old port while there is no room; once room is freed
the module publishes its port with no key typed and no input context, and a
panel client that reads the file commits a symbol into the focused context.
Prints "N passed, N failed".

    /usr/bin/python3 panel_port_session_test.py --devtree <build>/fcitx-devtree --testclient <ime_ipc_testclient>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402

LAST_SESSIONS_PORT = 1
SYMBOL = "★"
NOT_PUBLISHED = "not published"


def seed(home):
    """The last session's port file, then no room left."""
    with open(os.path.join(home, ".config", "tavrin", "server.ini"), "w") as f:
        f.write("[ServerPort]\nport=%d\n" % LAST_SESSIONS_PORT)
    st.fill_config_folder(home)


def commit_through_the_port(session, ic):
    """A panel's commit through the port the file names; what the context got."""
    done = subprocess.run([ARGS.testclient, "--port", str(session.ipc_port()), "symbolpad"],
                          input="commit str=%s\n" % SYMBOL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=60, env=session._env())
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and not ic.commits:
        ic.pump(0.05)
    return ic.take_commits(), done.stdout


def started_on_a_full_folder_the_port_lands_once_there_is_room(session):
    check_eq(session.ipc_port(), LAST_SESSIONS_PORT, "the full folder keeps the last session's port")
    check(NOT_PUBLISHED in session.module_log(), "the module's log says the port is not published")
    st.free_config_folder(session.home)
    # No key typed, no input context: the module tries again by itself.
    st.wait_for(lambda: session.ipc_port() != LAST_SESSIONS_PORT, "the port published once there is room",
                timeout=60)
    ic = session.new_context("panel-port-e2e")
    ic.reset()  # this input method current: it takes a panel's commit
    commits, out = commit_through_the_port(session, ic)
    check_eq(commits, SYMBOL, "the panel's symbol committed through the published port:\n%s" % out)


def main():
    global ARGS
    parser = st.arg_parser(gui=False)
    parser.add_argument("--testclient", required=True, help="ime_ipc_testclient")
    ARGS = parser.parse_args()
    if os.geteuid() != 0:
        print("SKIP started_on_a_full_folder_the_port_lands_once_there_is_room: mounting a tmpfs needs root")
        return st.summary(0, 0, 1)

    def body():
        with st.config_folder_on_tmpfs(seed) as full, \
                kf.FcitxSession(ARGS.devtree, seed=full, env=st.fcitx_env(ARGS.preload),
                                keep_home=ARGS.keep_home) as session:
            session.wait_engine_ready()
            tally = st.run_cases([started_on_a_full_folder_the_port_lands_once_there_is_room],
                                 lambda fn: fn(session))
            return st.session_outcome(session, tally)

    return st.run_main(body)


if __name__ == "__main__":
    sys.exit(main())
