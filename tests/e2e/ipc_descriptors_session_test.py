#!/usr/bin/python3
"""End-to-end test of another user running fcitx out of descriptors through the
module's panel IPC, in the private headless fcitx session: fcitx runs with a
soft limit of 1024 descriptors (a desktop session's usual one) while a program
of uid 65534 opens 100 connections more than that to the module's port and
holds them. fcitx's descriptors stay well below the limit, the user's own
panel ("symbolpad", a symbol commit) is served during the flood and after its
release, and the words learned meanwhile are in "userdict.bin" after a
SIGTERM. Prints "N passed, N failed".

    /usr/bin/python3 ipc_descriptors_session_test.py --devtree <build>/fcitx-devtree --testclient <ime_ipc_testclient>
"""
import os
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402

NOBODY = 65534
SOFT_LIMIT = 1024
CONNECTIONS = SOFT_LIMIT + 100
SYMBOL = "★"
# One-syllable inputs: choosing the second candidate commits it and the engine
# learns it; the fifth learned word is saved at once, the others at SIGTERM.
LEARN_KEYS = ["shi", "ma", "ta", "li", "yi", "wo", "ni"]

# Another user's program: connects CONNECTIONS times and holds the sockets
# until its input closes.
HOLDER = r"""
import resource, socket, sys
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = []
for _ in range(int(sys.argv[2])):
    s = socket.socket()
    s.settimeout(2)
    try:
        s.connect(("127.0.0.1", int(sys.argv[1])))
    except OSError:
        s.close()
        continue
    held.append(s)
print("opened %d" % len(held), flush=True)
sys.stdin.read()
"""

TESTS = st.Cases()
case = TESTS.case
ARGS = None



def seed(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def panel_commits(session, ic):
    """The user's symbol panel commits a symbol; what reached the input context."""
    ic.reset()  # the module takes a panel's commit while it is the current input method
    subprocess.run([ARGS.testclient, "--port", str(session.ipc_port()), "symbolpad"],
                   input="commit str=%s\n" % SYMBOL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                   text=True, timeout=60, env=session._env())
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not ic.commits:
        ic.pump(0.05)
    return ic.take_commits()


def learn(ic, keys):
    """Chooses the second candidate of each input; the words chosen."""
    learned = []
    for k in keys:
        ic.type(k)
        cands = list(ic.candidates)
        check(len(cands) >= 2, "two candidates for %s: %r" % (k, cands))
        ic.key(ord("2"))
        learned.append(cands[1] if len(cands) >= 2 else "")
    ic.take_commits()
    ic.reset()
    return learned


@case
def another_users_connections_leave_the_module_its_descriptors():
    with kf.FcitxSession(ARGS.devtree, seed=seed, env=st.fcitx_env(ARGS.preload),
                         keep_home=ARGS.keep_home) as s:
        s.wait_engine_ready()
        hard = resource.prlimit(s.fcitx.pid, resource.RLIMIT_NOFILE)[1]
        resource.prlimit(s.fcitx.pid, resource.RLIMIT_NOFILE, (SOFT_LIMIT, hard))
        ic = s.new_context("ipc-descriptors")
        holder = subprocess.Popen(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                                   "/usr/bin/python3", "-c", HOLDER, str(s.ipc_port()), str(CONNECTIONS)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            opened = holder.stdout.readline().strip()
            check(opened.startswith("opened"), "the other user's program connected: %r" % opened)
            learned = learn(ic, LEARN_KEYS)
            used = descriptors(s.fcitx.pid)
            check(used < SOFT_LIMIT // 2, "fcitx holds %d descriptors during the flood" % used)
            check_eq(panel_commits(s, ic), SYMBOL, "the own panel served during the flood")
        finally:
            holder.stdin.close()
            holder.wait(timeout=30)
        check_eq(panel_commits(s, ic), SYMBOL, "the own panel served after the flood")
        check("Too many open files" not in open(s.fcitx_log.name, errors="replace").read(),
              "fcitx never ran out of descriptors")
        s.end_fcitx()
        s.restart_fcitx()
        after = s.new_context("after")
        for k, word in zip(LEARN_KEYS, learned):
            cands = st.offered(after, k)
            check(cands and cands[0] == word, "learned %s first for %s: %r" % (word, k, cands))


def main():
    global ARGS
    parser = st.arg_parser(gui=False)
    parser.add_argument("--testclient", required=True, help="ime_ipc_testclient")
    ARGS = parser.parse_args()
    return st.run_case_list(TESTS)


if __name__ == "__main__":
    sys.exit(main())
